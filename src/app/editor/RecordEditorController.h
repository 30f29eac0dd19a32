#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include "EditorSave.h"
#include "SerialWriteQueue.h"
#include "shared/models/TimeRecord.h"
#include "shared/tracking/Clock.h"

namespace quorva {

class AppState;

// Everything one record editor knows and does: the edit state, the save of a running record 0.3 s
// after its last change, the explicit saves, stop, discard, delete, and the image writes, all
// through one write queue. The QML editor only binds to it. It is made by a RecordEditorHandle and
// outlives its view until every write it accepted has run.
class RecordEditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by RecordEditorHandle")
    Q_PROPERTY(QVariantMap record READ recordJson NOTIFY recordChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY recordChanged)
    Q_PROPERTY(QVariantMap currentRecord READ currentRecordJson NOTIFY currentRecordChanged)
    Q_PROPERTY(QStringList images READ images NOTIFY currentRecordChanged)
    Q_PROPERTY(bool editing READ isEditing NOTIFY editingChanged)
    // Something typed or picked that no save has written yet.
    Q_PROPERTY(bool hasUnsavedEdits READ hasUnsavedEdits NOTIFY unsavedEditsChanged)
    Q_PROPERTY(QString tagInput READ tagInput WRITE setTagInput NOTIFY tagInputChanged)
    Q_PROPERTY(QString editedComment READ editedComment WRITE setEditedComment NOTIFY editedCommentChanged)
    Q_PROPERTY(int commentLimit READ commentLimit CONSTANT)
    Q_PROPERTY(QString commentLimitMessage READ commentLimitMessage NOTIFY editedCommentChanged)
    Q_PROPERTY(QDateTime editedStartTime READ editedStartTime WRITE setEditedStartTime NOTIFY timesChanged)
    Q_PROPERTY(QDateTime editedEndTime READ editedEndTime WRITE setEditedEndTime NOTIFY timesChanged)
    Q_PROPERTY(bool hasInvalidTimeRange READ hasInvalidTimeRange NOTIFY timesChanged)
    Q_PROPERTY(QString finishedDuration READ finishedDuration NOTIFY timesChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY errorsChanged)
    Q_PROPERTY(QString deleteError READ deleteError NOTIFY errorsChanged)
    Q_PROPERTY(QString imageError READ imageError NOTIFY errorsChanged)
    Q_PROPERTY(bool actionInFlight READ isActionInFlight NOTIFY busyChanged)
    Q_PROPERTY(int pendingImages READ pendingImages NOTIFY busyChanged)
    Q_PROPERTY(bool imageOperationInProgress READ isImageOperationInProgress NOTIFY busyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY busyChanged)
    Q_PROPERTY(bool imageButtonsEnabled READ imageButtonsEnabled NOTIFY busyChanged)
    Q_PROPERTY(bool showsImages READ showsImages NOTIFY busyChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY callbacksChanged)
    Q_PROPERTY(
        bool reportsTimerAlerts READ reportsTimerAlerts WRITE setReportsTimerAlerts NOTIFY callbacksChanged)

public:
    // Deletes or discards the record: nothing on success, else the error text.
    using DeleteAction = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::milliseconds saveDelay{300};
    // Typing that goes on without a pause still reaches the disk this often.
    static constexpr std::chrono::milliseconds longestSaveWait{2000};

    RecordEditorController(AppState& state, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~RecordEditorController() override;

    // --- The record and the edit state ----------------------------------------------------------
    // What the editor does each time it comes on screen: takes the record and copies it into the
    // edit state. Fires no save.
    void appear(const TimeRecord& record);
    Q_INVOKABLE void appear(const QVariantMap& record);

    const std::optional<TimeRecord>& record() const { return m_record; }
    QVariantMap recordJson() const;
    bool isRunning() const { return m_record && m_record->isRunning(); }
    const std::optional<TimeRecord>& currentRecord() const { return m_currentRecord; }
    QVariantMap currentRecordJson() const;
    QStringList images() const;
    bool isEditing() const { return m_isEditing; }
    bool hasUnsavedEdits() const;

    QString tagInput() const { return m_tagInput; }
    void setTagInput(const QString& text);
    QString tagFieldBaseline() const { return m_tagFieldBaseline; }
    QString editedComment() const { return m_editedComment; }
    void setEditedComment(const QString& comment);
    int commentLimit() const { return int(TimeRecord::maximumCommentLength); }
    // Why the comment is or was held at its limit: a comment above it (not saved until shortened),
    // or keys and a paste refused there; empty otherwise.
    QString commentLimitMessage() const;
    // The field refused keys or a paste at the limit.
    Q_INVOKABLE void noteCommentCut();
    // The clipboard's text cut to `room` characters, for a paste into the comment; a cut is noted.
    // Pasting the whole of a huge text first and cutting it afterwards would lay it all out.
    Q_INVOKABLE QString clipboardTextWithin(int room);
    QDateTime editedStartTime() const { return m_editedStart; }
    void setEditedStartTime(const QDateTime& start);
    QDateTime editedEndTime() const { return m_editedEnd; }
    void setEditedEndTime(const QDateTime& end);
    bool hasInvalidTimeRange() const;
    QString finishedDuration() const;
    // The running duration as of `now`; a start after now gives a negative text.
    Q_INVOKABLE QString runningDuration() const;
    Q_INVOKABLE QDateTime now() const { return m_clock->now(); }

    QString saveError() const { return m_saveError.value_or(QString()); }
    QString deleteError() const { return m_deleteError.value_or(QString()); }
    QString imageError() const { return m_imageError.value_or(QString()); }
    Q_INVOKABLE void clearSaveError();
    Q_INVOKABLE void clearDeleteError();
    Q_INVOKABLE void clearImageError();

    bool isActionInFlight() const { return m_actionInFlight; }
    int pendingImages() const { return m_pendingImages; }
    bool isImageOperationInProgress() const { return m_imageOperationInProgress; }
    bool canSave() const;
    bool imageButtonsEnabled() const { return !m_imageOperationInProgress && m_pendingImages == 0; }
    bool showsImages() const;

    // --- What the host supplied -----------------------------------------------------------------
    void setDeleteAction(DeleteAction action);
    bool canDelete() const { return bool(m_deleteAction); }
    // A function returning nothing or "" on success, an error text, or a CommandResult that
    // finishes with one; anything else removes the action.
    Q_INVOKABLE void setDeleteAction(const QJSValue& action);
    bool reportsTimerAlerts() const { return m_reportsTimerAlerts; }
    void setReportsTimerAlerts(bool reports);

    // --- Buttons --------------------------------------------------------------------------------
    Q_INVOKABLE void stop();
    Q_INVOKABLE void discard();
    Q_INVOKABLE void deleteRecord();
    Q_INVOKABLE void save();
    // Cancel and the close button: nothing is saved, and they work while an action runs.
    Q_INVOKABLE void close();

    // --- Images ---------------------------------------------------------------------------------
    // A picked or dropped file: counted as pending at once, converted off the GUI thread, then
    // attached.
    Q_INVOKABLE void addImageFile(const QString& path);
    Q_INVOKABLE void addImageUrl(const QUrl& url);
    // Several files picked at once are attached in the order given.
    Q_INVOKABLE void addImageUrls(const QList<QUrl>& urls);
    // Attaches converted JPEG bytes; nothing stands for an image that could not be read.
    QCoro::Task<> addPickedImage(std::optional<QByteArray> data);
    Q_INVOKABLE void deleteImage(int index);
    Q_INVOKABLE QString imageSource(const QString& filename) const;
    // Where "Add Photo" opens, and the name filters of the two file dialogs: photos, or every
    // format the image readers accept.
    Q_INVOKABLE QUrl picturesFolder() const;
    Q_INVOKABLE QStringList imageNameFilters(bool photosOnly) const;

    // --- Writes ---------------------------------------------------------------------------------
    // One save of the edit state, queued behind every earlier write of this editor.
    QCoro::Task<EditorSaveOutcome> saveChanges(bool createTag);
    SerialWriteQueue& writes() { return m_writes; }
    bool hasPendingSave() const { return bool(m_saveTimer); }
    // The program is quitting or the timer is being stopped: a save still waiting out its delay
    // runs now, so that the last keys typed are kept, and so does a typed tag name that no save has
    // made the record's tag yet.
    void saveScheduledNow();
    // The user has left the tag field of a running timer, or pressed Return in it: the name typed
    // there becomes the timer's tag, created when no tag has that name (as Save and Stop do). The
    // delayed save never creates one, so a name half typed does not leave tags behind.
    Q_INVOKABLE void applyTypedTag();
    // Nothing this editor accepted is left to run.
    bool isIdle() const;
    // No edit waits for its save and no save is under way.
    bool areEditsWritten() const;
    // Starts the save of a running timer's edits now, and waits until every save of them is written
    // (at most a few seconds: a storage that hangs must not hold up what waits).
    QCoro::Task<> writeEditsNow();

    // The view is gone: forget its callbacks, and go away once nothing accepted is left to run.
    void release();

signals:
    void recordChanged();
    void currentRecordChanged();
    void editingChanged();
    void unsavedEditsChanged();
    void tagInputChanged();
    void editedCommentChanged();
    void timesChanged();
    void errorsChanged();
    void busyChanged();
    void callbacksChanged();

    void dismissEditRequested();
    void recordUpdated(const QVariantMap& record);
    // {id, title, message}
    void timerAlertRaised(const QVariantMap& alert);

private:
    void scheduleSave();
    void cancelScheduledSave();
    // `applyingTag`: the save of a running record that may create the typed tag.
    QCoro::Task<> debouncedSave(bool applyingTag = false);
    void startSaveNow(bool applyingTag);
    bool typedTagAwaitsSave() const;
    // `createTag` may create the typed tag; `automatic` writes through the running timer's
    // autosave, which leaves alone a timer that is leaving the running list.
    QCoro::Task<EditorSaveOutcome> performSave(bool createTag, bool automatic);
    std::optional<TimeRecord> latestKnownVersion() const;
    void followStateUpdates();

    void runAction(std::function<QCoro::Task<>()> action);
    QCoro::Task<> driveAction(std::function<QCoro::Task<>()> action);
    QCoro::Task<> stopTimer();
    QCoro::Task<> discardRecord();
    QCoro::Task<> deleteFinishedRecord();
    QCoro::Task<> saveFinishedRecord();
    void deliverTimerAlert(const QString& title, const QString& message);

    QCoro::Task<> attachFile(QString path);
    QCoro::Task<> writeImage(QByteArray data);
    QCoro::Task<> removeImage(QString filename);
    QCoro::Task<> removeImageWrite(QString filename);

    void setCurrentRecord(const TimeRecord& record);
    void noteEdits();
    void setSaveError(const std::optional<QString>& text);
    void setDeleteError(const std::optional<QString>& text);
    void setImageError(const std::optional<QString>& text);
    void setBusy(bool actionInFlight, int pendingImages, bool imageOperation);
    void goAwayIfDone();
    void tellRecordUpdated(const TimeRecord& record);

    AppState& m_state;
    std::shared_ptr<Clock> m_clock;
    std::optional<TimeRecord> m_record;
    std::optional<TimeRecord> m_currentRecord;
    bool m_isEditing = false;
    QString m_tagInput;
    QString m_tagFieldBaseline;
    QString m_editedComment;
    bool m_commentCut = false;
    QString m_commentBaseline;
    QDateTime m_editedStart;
    QDateTime m_startBaseline;
    QDateTime m_editedEnd;
    QDateTime m_endBaseline;
    std::optional<QString> m_saveError;
    std::optional<QString> m_deleteError;
    std::optional<QString> m_imageError;
    bool m_actionInFlight = false;
    int m_pendingImages = 0;
    bool m_imageOperationInProgress = false;
    int m_conversions = 0;
    std::unique_ptr<RepeatingTimer> m_saveTimer;
    bool m_saveDue = false;
    // When the first edit not yet saved was made.
    std::optional<QDateTime> m_unsavedSince;
    int m_debouncedSavesRunning = 0;
    SerialWriteQueue m_writes;
    DeleteAction m_deleteAction;
    bool m_reportsTimerAlerts = false;
    bool m_released = false;
    bool m_hadUnsavedEdits = false;
};

// Writes the editor's pending edits, when it is still there.
QCoro::Task<> writeEditsOf(QPointer<RecordEditorController> editor);

} // namespace quorva

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "app/settings/SettingsMessages.h"
#include "app/state/AppState.h"
#include "shared/reports/ImportServiceProtocol.h"

namespace quorva {

struct ImportSummary {
    int importedRecordCount = 0;
    int newTagCount = 0;
    int skippedRowCount = 0;
    int zeroDurationRowCount = 0;
    // Rows too long to read, and the file's line on which the first begins.
    int overlongRowCount = 0;
    qsizetype firstOverlongRow = 0;
};

// Why an import stopped; what() is the text of the red line.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Brings a HEY or Toggl CSV export into the data folder: reads and parses the file off the window's
// thread, creates the tags the file names that do not exist yet, stores every entry as a new record
// and reloads the state. Every entry is checked before anything is written, so a file that cannot
// be imported whole changes nothing; should storing still fail part-way, the state is reloaded and
// the red line says how many records made it. One import runs at a time.
class ImportFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SettingsController")
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    // "HEY" or "Toggl": the kind of file the pending dialog asks for.
    Q_PROPERTY(QString formatLabel READ formatLabel NOTIFY formatChanged)

public:
    enum class Format { hey, toggl };

    static const QString tagsUnreadableMessage;

    ImportFlow(AppState& state, SettingsMessages& messages, QObject* parent = nullptr);

    bool isRunning() const { return m_running; }
    QString progressText() const;
    Format format() const { return m_format; }
    QString formatLabel() const { return label(m_format); }
    // Times in imported files are read in this zone (the machine's unless set).
    void setTimeZone(const QTimeZone& zone) { m_timeZone = zone; }

    // Whether the file dialog should open: "hey" or "toggl". Refused with the red line while tags
    // are unreadable, and while an import still runs.
    Q_INVOKABLE bool startImport(const QString& format);
    // The dialog's outcome: the chosen files (the first is imported; none does nothing), or its error.
    Q_INVOKABLE void importFiles(const QList<QUrl>& files);
    Q_INVOKABLE void importFailed(const QString& message);

    QCoro::Task<> handleImport(QList<QUrl> files);
    QCoro::Task<ImportSummary> parseAndImport(QString content, Format format);

    static QString label(Format format);
    static QString importSummary(const ImportSummary& summary);
    static QString noEntriesMessage(Format format);
    // Why nothing was found in a file whose row on that line is too long to read.
    static QString overlongRowMessage(Format format, qsizetype row);

signals:
    void runningChanged();
    void progressChanged();
    void formatChanged();
    // After every import, whatever its outcome.
    void finished();

private:
    // A file's parse with the records to store, made and checked on the parsing thread.
    struct ParsedImport {
        ImportParseResult result;
        QList<TimeRecord> records;      // in the order of result.records
        std::optional<QString> invalid; // why the first bad entry cannot be stored
        void makeRecords();
    };
    struct StoreOutcome {
        int stored = 0;
        std::optional<QString> error;
    };

    // What the overlay says the import is doing.
    enum class Phase { reading, savingTags, savingRecords, showing };

    void setRunning(bool running);
    // `total`: the tags or records the phase saves.
    void setPhase(Phase phase, int total = 0);
    std::unique_ptr<ImportServiceProtocol> importer(Format format) const;

    AppState& m_state;
    SettingsMessages& m_messages;
    // Unset: the zone current at each import, so a change of the machine's zone is followed.
    std::optional<QTimeZone> m_timeZone;
    Format m_format = Format::hey;
    bool m_running = false;
    Phase m_phase = Phase::reading;
    int m_total = 0;
    std::shared_ptr<std::atomic<int>> m_stored = std::make_shared<std::atomic<int>>(0);
    // How far parsing has read the file, in percent; the overlay shows it before records are stored.
    std::shared_ptr<std::atomic<int>> m_parsedPercent = std::make_shared<std::atomic<int>>(0);
    QTimer m_progressPoll;
};

} // namespace quorva

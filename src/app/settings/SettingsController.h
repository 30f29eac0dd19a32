#pragma once

#include <QLocale>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "app/settings/ImportFlow.h"
#include "app/settings/SettingsMessages.h"
#include "app/settings/SettingsTagList.h"
#include "app/state/AppState.h"

namespace quorva {

// The settings sheet: the data folder (shown, copied, changed), the storage problems, the update
// and menu-bar switches, the version, the export layout choice, and the tag list, import flow and
// message lines it owns. Created by the sheet from the installed App context, or by a test over a
// state of its own.
class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorva::SettingsMessages* messages READ messages CONSTANT)
    Q_PROPERTY(quorva::SettingsTagList* tags READ tags CONSTANT)
    Q_PROPERTY(quorva::ImportFlow* importFlow READ importFlow CONSTANT)
    Q_PROPERTY(QString storagePath READ storagePath NOTIFY storagePathChanged)
    // The same folder as a URL: where the folder dialog starts.
    Q_PROPERTY(QUrl storageFolder READ storageFolder NOTIFY storagePathChanged)
    Q_PROPERTY(QVariantList storageProblems READ storageProblems NOTIFY storageProblemsChanged)
    Q_PROPERTY(bool showTrayIcon READ showTrayIcon WRITE setShowTrayIcon NOTIFY showTrayIconChanged)
    Q_PROPERTY(bool checkForUpdates READ checkForUpdates WRITE setCheckForUpdates NOTIFY updateStateChanged)
    Q_PROPERTY(bool updatesAvailable READ updatesAvailable NOTIFY updateStateChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY updateStateChanged)
    Q_PROPERTY(QString updatesFooter READ updatesFooter NOTIFY updateStateChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    // "quorva" or "toggl"; starts at "quorva" with every sheet.
    Q_PROPERTY(QString exportLayout READ exportLayout WRITE setExportLayout NOTIFY exportLayoutChanged)
    Q_PROPERTY(QString exportButtonText READ exportButtonText NOTIFY exportLayoutChanged)
    // The state's error notices as the toasts over the sheet show them: id and message.
    Q_PROPERTY(QVariantList notices READ notices NOTIFY noticesChanged)

public:
    // Over the installed App context.
    explicit SettingsController(QObject* parent = nullptr);
    // `settings` keeps "showTrayIcon"; the user settings when null.
    SettingsController(AppState& state, std::shared_ptr<QSettings> settings, QObject* parent = nullptr);

    SettingsMessages* messages() { return &m_messages; }
    SettingsTagList* tags() { return m_tags; }
    ImportFlow* importFlow() { return m_import; }

    QString storagePath() const { return m_storagePath; }
    QUrl storageFolder() const {
        return m_storagePath.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_storagePath);
    }
    QVariantList storageProblems() const { return m_storageProblems; }
    bool showTrayIcon() const;
    void setShowTrayIcon(bool show);
    bool checkForUpdates() const;
    bool updatesAvailable() const;
    void setCheckForUpdates(bool enabled);
    QString availableVersion() const;
    QString updatesFooter() const;
    static QString version();
    QString exportLayout() const { return m_exportLayout; }
    void setExportLayout(const QString& layout);
    QString exportButtonText() const;
    // Month names in the storage problems and the tag footer.
    void setLocale(const QLocale& locale);

    QVariantList notices() const;

    // Every presentation of the sheet starts afresh: no message lines, the CSV layout, the path of
    // the folder in use.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void dismissNotice(const QString& noticeId);
    // The folder the current storage uses.
    Q_INVOKABLE void refreshStoragePath();
    // The folder picked in the dialog: remembered and loaded, or the red line says why not and
    // nothing changes.
    Q_INVOKABLE void handleFolderSelected(const QUrl& folder);
    // Why `chosen` cannot become the data folder while `current` is one: a folder inside it, or
    // the records tree of a data folder. Nothing when it can.
    static std::optional<QString> refusalOfDataFolder(const QString& chosen, const QString& current);
    // Where the folder picker opens: beside the data folder, so that neither it nor its records
    // folder is the one already selected.
    Q_INVOKABLE QUrl folderPickerStart() const;
    Q_INVOKABLE void copyPath() const;
    Q_INVOKABLE void copyText(const QString& text) const;
    Q_INVOKABLE void openDownloadsPage() const;

signals:
    void storagePathChanged();
    void storageProblemsChanged();
    void showTrayIconChanged();
    void updateStateChanged();
    void exportLayoutChanged();
    void noticesChanged();

private:
    void rebuildStorageProblems();

    AppState& m_state;
    std::shared_ptr<QSettings> m_settings;
    QLocale m_locale = QLocale::system();
    SettingsMessages m_messages;
    SettingsTagList* m_tags;
    ImportFlow* m_import;
    QString m_storagePath;
    QVariantList m_storageProblems;
    QString m_exportLayout = QStringLiteral("quorva");
};

} // namespace quorva

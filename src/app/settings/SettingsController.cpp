#include "app/settings/SettingsController.h"

#include "app/settings/SettingsServices.h"
#include "app/settings/StorageProblemText.h"
#include "app/shell/AppContext.h"
#include "shared/utilities/TagColorGenerator.h"
#include "shared/utilities/UuidText.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>

#include <stdexcept>

namespace quorva {

namespace {

const QString showTrayIconKey = QStringLiteral("showTrayIcon");

AppState& installedState() {
    AppContext* context = AppContext::installed();
    Q_ASSERT_X(context, "SettingsController", "the App context must be installed before views are created");
    return *context->state();
}

} // namespace

SettingsController::SettingsController(QObject* parent)
    : SettingsController(installedState(), nullptr, parent) {}

SettingsController::SettingsController(AppState& state, std::shared_ptr<QSettings> settings, QObject* parent)
    : QObject(parent),
      m_state(state),
      m_settings(settings ? std::move(settings) : std::make_shared<QSettings>()),
      m_tags(new SettingsTagList(state, m_messages, this)),
      m_import(new ImportFlow(state, m_messages, this)) {
    connect(&m_state, &AppState::storageWarningsChanged, this, &SettingsController::rebuildStorageProblems);
    connect(&m_state, &AppState::storageChanged, this, &SettingsController::rebuildStorageProblems);
    connect(&m_state, &AppState::errorNoticesChanged, this, &SettingsController::noticesChanged);
    SettingsServices::installed().followUpdateChanges(this, [this] { emit updateStateChanged(); });
    rebuildStorageProblems();
    refreshStoragePath();
}

void SettingsController::reset() {
    m_messages.setErrorMessage(std::nullopt);
    m_messages.setImportMessage(std::nullopt);
    setExportLayout(QStringLiteral("quorva"));
    refreshStoragePath();
}

QVariantList SettingsController::notices() const {
    QVariantList list;
    for (const ErrorNotice& notice : m_state.errorNotices())
        list.append(QVariantMap{{QStringLiteral("id"), UuidText::format(notice.id)},
                                {QStringLiteral("message"), notice.message}});
    return list;
}

void SettingsController::dismissNotice(const QString& noticeId) {
    for (const ErrorNotice& notice : m_state.errorNotices()) {
        if (UuidText::format(notice.id) == noticeId) {
            m_state.dismissError(notice);
            return;
        }
    }
}

QString SettingsController::newTagColor(const QString& name) const {
    return TagColorGenerator::color(name.trimmed(), m_state.tags());
}

void SettingsController::setLocale(const QLocale& locale) {
    m_locale = locale;
    m_tags->setLocale(locale);
    rebuildStorageProblems();
}

void SettingsController::rebuildStorageProblems() {
    QVariantList rows;
    const QString folder = m_state.storage()->storagePath();
    for (const UnreadableStorageFile& file : m_state.storageWarnings())
        rows.append(StorageProblemText::row(file, folder, m_locale));
    if (rows == m_storageProblems)
        return;
    m_storageProblems = rows;
    emit storageProblemsChanged();
}

void SettingsController::refreshStoragePath() {
    const QString path = QDir::toNativeSeparators(m_state.storage()->storagePath());
    if (path == m_storagePath)
        return;
    m_storagePath = path;
    emit storagePathChanged();
}

void SettingsController::handleFolderSelected(const QUrl& folder) {
    m_messages.setErrorMessage(std::nullopt);
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    try {
        m_state.storageLocationManager().saveBookmark(path);
    } catch (const std::exception& error) {
        m_messages.setErrorMessage(QString::fromUtf8(error.what()));
        return;
    }
    m_state.reinitializeStorage();
    refreshStoragePath();
}

void SettingsController::copyPath() const {
    copyText(m_storagePath);
}

void SettingsController::copyText(const QString& text) const {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool SettingsController::showTrayIcon() const {
    return m_settings->value(showTrayIconKey, true).toBool();
}

void SettingsController::setShowTrayIcon(bool show) {
    if (show == showTrayIcon())
        return;
    // The host reads the setting, so it is written before the host is told.
    m_settings->setValue(showTrayIconKey, show);
    m_settings->sync();
    emit showTrayIconChanged();
    SettingsServices::installed().reconcileTray();
}

bool SettingsController::checkForUpdates() const {
    return SettingsServices::installed().isUpdateCheckEnabled();
}

void SettingsController::setCheckForUpdates(bool enabled) {
    if (enabled == checkForUpdates())
        return;
    SettingsServices::installed().setUpdateCheckEnabled(enabled);
    emit updateStateChanged();
}

bool SettingsController::updatesAvailable() const {
    return SettingsServices::installed().isUpdateCheckAvailable();
}

QString SettingsController::availableVersion() const {
    return checkForUpdates() ? SettingsServices::installed().availableVersion() : QString();
}

QString SettingsController::updatesFooter() const {
    return QStringLiteral("When enabled, Quorva checks ") + SettingsServices::installed().updateHost +
           QStringLiteral(" once a day for a newer version and shows a notice. Nothing is downloaded or sent, and "
                          "no checks happen while this is off.");
}

QString SettingsController::version() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("?") : version;
}

void SettingsController::setExportLayout(const QString& layout) {
    const QString chosen = layout == QStringLiteral("toggl") ? layout : QStringLiteral("quorva");
    if (chosen == m_exportLayout)
        return;
    m_exportLayout = chosen;
    emit exportLayoutChanged();
}

QString SettingsController::exportButtonText() const {
    return m_exportLayout == QStringLiteral("toggl") ? QStringLiteral("Export to Toggl")
                                                     : QStringLiteral("Export to CSV");
}

void SettingsController::openDownloadsPage() const {
    QDesktopServices::openUrl(SettingsServices::installed().downloadsPage);
}

} // namespace quorva

/*
 * Backs the settings sheet by turning the app state, the user settings and the installed services
 * into properties, and by carrying out the sheet's actions. State signals drive the problem rows
 * and the notices, while the shown path is read again by reset() and after a change of folder.
 * Cached values are compared before they are replaced, so their signals mean a real change. A
 * refused or failed folder choice ends in the message lines, which the tag list and the import
 * flow are handed too.
 */
#include "app/settings/SettingsController.h"

#include "app/settings/SettingsServices.h"
#include "app/settings/StorageProblemText.h"
#include "app/state/InstalledAppState.h"
#include "shared/storage/DataFolderLayout.h"
#include "shared/utilities/UuidText.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <stdexcept>

namespace quorva {

namespace {

const QString showTrayIconKey = QStringLiteral("showTrayIcon");

} // namespace

SettingsController::SettingsController(QObject* parent)
    : SettingsController(requiredAppState(), nullptr, parent) {}

// m_messages is declared before m_tags and m_import, so it is already constructed when it is
// passed to both; the declaration order in the class must stay that way.
SettingsController::SettingsController(AppState& state, std::shared_ptr<QSettings> settings, QObject* parent)
    : QObject(parent), m_state(state),
      m_settings(settings ? std::move(settings) : std::make_shared<QSettings>()),
      m_tags(new SettingsTagList(state, m_messages, this)),
      m_import(new ImportFlow(state, m_messages, this)) {
    connect(&m_state, &AppState::storageWarningsChanged, this, &SettingsController::rebuildStorageProblems);
    // Rows hold paths relative to the data folder, so a new storage can change them even when the
    // warnings stay the same.
    connect(&m_state, &AppState::storageChanged, this, &SettingsController::rebuildStorageProblems);
    connect(&m_state, &AppState::errorNoticesChanged, this, &SettingsController::noticesChanged);
    // Subscribes once, to the services installed at this moment. The other methods look up
    // installed() on each call, so services installed later would answer them but not be followed
    // here.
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

// The id travels as UuidText::format() text and dismissNotice() compares that same form, so both
// must use one format.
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
            // Returning right after the dismissal keeps the loop from going on over a list that
            // may just have changed. An id that matches no notice does nothing.
            m_state.dismissError(notice);
            return;
        }
    }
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
    // Compares whole rows, order included, so a trigger that brings nothing new does not make the
    // view rebuild its list.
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

// Resolves both paths first, then tests from cheap to costly: same folder, nested folder, records
// folder by its surroundings, records folder by its contents. The first match decides.
std::optional<QString> SettingsController::refusalOfDataFolder(const QString& chosen,
                                                               const QString& current) {
    const auto canonical = [](const QString& path) {
        // canonicalFilePath() resolves symbolic links, so a link into the data folder is
        // recognised, but it is empty for a path that does not exist; the cleaned absolute path
        // stands in then.
        const QString resolved = QFileInfo(path).canonicalFilePath();
        return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
    };
    const QString folder = canonical(chosen);
    const QString inUse = canonical(current);
    // Picking the folder in use again is accepted before the records tests can look at it.
    if (folder == inUse)
        return std::nullopt;
    // The added slash limits the match to real children: with /a/Data in use, /a/Data/old is
    // refused while /a/Data2 goes on to the next tests.
    if (folder.startsWith(inUse + QLatin1Char('/')))
        return QStringLiteral("%1 is inside the data folder in use, %2. Choose a folder outside it.")
            .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(inUse));
    // A data folder's "records" holds year folders of month documents; made the data folder
    // itself, its months would be hidden and a second data folder grown inside it.
    const DataFolderLayout parent(QFileInfo(folder).absolutePath());
    // The folder's name alone proves nothing; a tags document or version file beside it must show
    // that its parent is a data folder.
    const bool recordsOfAFolder =
        QFileInfo(folder).fileName() == QFileInfo(parent.recordsPath()).fileName() &&
        (QFileInfo::exists(parent.tagsDocumentPath()) ||
         QFileInfo::exists(QFileInfo(folder).absolutePath() + QStringLiteral("/.quorva-version")));
    // Recognises a records tree by its contents, wherever it lies and whatever its name. One
    // 2025/03.automerge is enough; 2025/3.automerge or 25/03.automerge does not count.
    bool holdsMonths = false;
    for (const QFileInfo& year : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        static const QRegularExpression yearName(QStringLiteral("^\\d{4}$"));
        static const QRegularExpression monthName(QStringLiteral("^\\d{2}\\.automerge$"));
        if (!yearName.match(year.fileName()).hasMatch())
            continue;
        for (const QString& name : QDir(year.filePath()).entryList(QDir::Files))
            holdsMonths = holdsMonths || monthName.match(name).hasMatch();
    }
    if (recordsOfAFolder || holdsMonths)
        return QStringLiteral(
                   "%1 holds the records of a data folder, not a data folder. Choose the folder that "
                   "holds it, or another one.")
            .arg(QDir::toNativeSeparators(folder));
    return std::nullopt;
}

QUrl SettingsController::folderPickerStart() const {
    const QString folder =
        m_storagePath.isEmpty() ? m_state.storageLocationManager().storageURL() : m_storagePath;
    // cleanPath() drops a trailing slash, without which absolutePath() would return the folder
    // itself: /a/Data/ becomes /a/Data, and the picker opens in /a.
    return QUrl::fromLocalFile(QFileInfo(QDir::cleanPath(folder)).absolutePath());
}

void SettingsController::handleFolderSelected(const QUrl& folder) {
    m_messages.setErrorMessage(std::nullopt);
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (const std::optional<QString> refusal =
            refusalOfDataFolder(path, m_state.storageLocationManager().storageURL())) {
        m_messages.setErrorMessage(refusal);
        return;
    }
    try {
        // Saved before the storage is reinitialised, so a save that throws leaves the current
        // storage running and the shown path as it was.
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

// A missing key counts as shown, so the icon is on until the user turns it off.
bool SettingsController::showTrayIcon() const {
    return m_settings->value(showTrayIconKey, true).toBool();
}

void SettingsController::setShowTrayIcon(bool show) {
    if (show == showTrayIcon())
        return;
    // The host reads the setting, so it is written before the host is told.
    m_settings->setValue(showTrayIconKey, show);
    // Writes the value to permanent storage now instead of at a later turn of the event loop.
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
    // Emitted here as well because the default followUpdateChanges never calls back; without it
    // the switch would not refresh under the default services.
    emit updateStateChanged();
}

bool SettingsController::updatesAvailable() const {
    return SettingsServices::installed().isUpdateCheckAvailable();
}

QString SettingsController::availableVersion() const {
    // With checks off the text is empty, even if the service still remembers a version.
    return checkForUpdates() ? SettingsServices::installed().availableVersion() : QString();
}

QString SettingsController::updatesFooter() const {
    return QStringLiteral("When enabled, Quorva checks ") + SettingsServices::installed().updateHost +
           QStringLiteral(
               " once a day for a newer version and shows a notice. Nothing is downloaded or sent, and "
               "no checks happen while this is off.");
}

QString SettingsController::version() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("?") : version;
}

void SettingsController::setExportLayout(const QString& layout) {
    // Any text but exactly "toggl" falls back to "quorva", so m_exportLayout holds one of two
    // values and exportButtonText() needs no third case.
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

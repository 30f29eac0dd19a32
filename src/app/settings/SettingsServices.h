#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace quorva {

// What the settings sheet switches that belongs to the shell: the update check and the tray icon's
// host. The shell installs its own at start-up, before any view is made; without them (view tests)
// the update switch is kept in the user settings only and the icon has no host to tell.
struct SettingsServices {
    // Called after "showTrayIcon" has been written; installs or removes the icon to match.
    std::function<void()> reconcileTray;
    // Whether this build has an update check at all (a packager configures its manifest); without
    // one the Updates section is not shown.
    std::function<bool()> isUpdateCheckAvailable;
    std::function<bool()> isUpdateCheckEnabled;
    std::function<void(bool)> setUpdateCheckEnabled;
    // The newer version the last check found; empty when there is none or checks are off.
    std::function<QString()> availableVersion;
    // Calls `changed`, in `receiver`'s thread and for as long as it lives, whenever the answers of
    // the update functions above may have changed (a check found a version, the switch moved).
    std::function<void(QObject* receiver, std::function<void()> changed)> followUpdateChanges;
    QString updateHost = QStringLiteral("quorva.dev");
    QUrl downloadsPage = QUrl(QStringLiteral("https://quorva.dev/downloads/"));

    static void install(SettingsServices services);
    static const SettingsServices& installed();
};

} // namespace quorva

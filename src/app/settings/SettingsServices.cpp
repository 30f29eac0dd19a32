/*
 * Keeps one process-wide set of service functions that starts with defaults and is replaced as a
 * whole by install(). Functions left empty are filled from the defaults, so users of installed()
 * can call each one without testing it first.
 */
#include "app/settings/SettingsServices.h"

#include <QSettings>

namespace quorva {

namespace {

SettingsServices defaults() {
    SettingsServices services;
    services.reconcileTray = [] {};
    services.isUpdateCheckAvailable = [] { return true; };
    services.isUpdateCheckEnabled = [] {
        return QSettings().value(QStringLiteral("updateCheckEnabled"), false).toBool();
    };
    services.setUpdateCheckEnabled = [](bool enabled) {
        QSettings().setValue(QStringLiteral("updateCheckEnabled"), enabled);
    };
    services.availableVersion = [] { return QString(); };
    services.followUpdateChanges = [](QObject*, std::function<void()>) {};
    return services;
}

// The set is created on first use, so installed() works even if install() was never called.
SettingsServices& current() {
    static SettingsServices services = defaults();
    return services;
}

} // namespace

void SettingsServices::install(SettingsServices services) {
    const SettingsServices fallback = defaults();
    if (!services.reconcileTray)
        services.reconcileTray = fallback.reconcileTray;
    if (!services.isUpdateCheckAvailable)
        services.isUpdateCheckAvailable = fallback.isUpdateCheckAvailable;
    if (!services.isUpdateCheckEnabled)
        services.isUpdateCheckEnabled = fallback.isUpdateCheckEnabled;
    if (!services.setUpdateCheckEnabled)
        services.setUpdateCheckEnabled = fallback.setUpdateCheckEnabled;
    if (!services.availableVersion)
        services.availableVersion = fallback.availableVersion;
    if (!services.followUpdateChanges)
        services.followUpdateChanges = fallback.followUpdateChanges;
    // Assigns into the existing object, so references returned earlier by installed() now see the
    // new set. Subscriptions made through the old followUpdateChanges are not moved over.
    current() = std::move(services);
}

const SettingsServices& SettingsServices::installed() {
    return current();
}

} // namespace quorva

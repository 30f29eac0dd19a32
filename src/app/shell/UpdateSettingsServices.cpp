/*
 * Fills the settings sheet's callbacks with lambdas that ask the update check at each call, so
 * answers are current. They hold a plain pointer and own nothing.
 */
#include "UpdateSettingsServices.h"

#include "UpdateCheckService.h"

namespace quorva {

void provideUpdateCheck(SettingsServices& services, UpdateCheckService& updates) {
    UpdateCheckService* check = &updates;
    services.isUpdateCheckAvailable = [check] { return check->isAvailable(); };
    services.isUpdateCheckEnabled = [check] { return check->isEnabled(); };
    services.setUpdateCheckEnabled = [check](bool enabled) { check->setEnabled(enabled); };
    services.availableVersion = [check] { return check->availableVersionText(); };
    // The receiver is the connection's context, so the callback ends with it. A change that emits
    // several of these signals runs the callback once for each.
    services.followUpdateChanges = [check](QObject* receiver, std::function<void()> changed) {
        QObject::connect(check, &UpdateCheckService::isEnabledChanged, receiver, changed);
        QObject::connect(check, &UpdateCheckService::latestKnownVersionChanged, receiver, changed);
        QObject::connect(check, &UpdateCheckService::toolbarStateChanged, receiver, changed);
    };
    // These two are copied once; without a manifest URL they keep their earlier values.
    if (updates.isAvailable()) {
        services.downloadsPage = updates.downloadsPageURL();
        services.updateHost = updates.downloadsPageURL().host();
    }
}

} // namespace quorva

#pragma once

#include "app/settings/SettingsServices.h"

namespace quorva {

class UpdateCheckService;

// The settings sheet's update switch, version row and footer answered by the shell's update check,
// which must outlive every view that follows it.
void provideUpdateCheck(SettingsServices& services, UpdateCheckService& updates);

} // namespace quorva

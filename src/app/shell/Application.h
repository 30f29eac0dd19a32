#pragma once

namespace quorva {

// The names under which the user settings (the chosen data folder, window state) are kept.
void setApplicationIdentity();

// Starts the windowed application on the remembered data folder and runs its event loop.
int runApplication(int argc, char** argv);

} // namespace quorva

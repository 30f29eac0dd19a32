#pragma once

namespace quorva {

// The names under which the user settings (the chosen data folder, window state) are kept.
void setApplicationIdentity();

// What makes every window look the same in the program, in view tests and in screenshots: the
// Fusion controls style, the Noto Sans font, the Adwaita icon theme, the platform's palette
// unless QUORVA_COLOR_SCHEME names a light or dark one, and buttons that Return presses.
void applyViewLook();

// Starts the windowed application on the remembered data folder and runs its event loop. When
// another instance already runs for this user, asks it to show its main window and returns 0.
int runApplication(int argc, char** argv);

} // namespace quorva

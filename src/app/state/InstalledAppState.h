#pragma once

namespace quorva {

class AppState;

// The state the views reach. The process (or a test) installs it before the first view is made;
// a view finds it here rather than through the window shell that installs it.
void installAppState(AppState* state);
// The installed state, or null before one is installed and once it has gone.
AppState* installedAppState();
// The same for views that cannot be made without one.
AppState& requiredAppState();

} // namespace quorva

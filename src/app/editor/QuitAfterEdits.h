#pragma once

#include <chrono>
#include <functional>

namespace quorva {

class AppState;

// Quitting first lets every record editor on the state write what was typed into it (a running
// timer's edits are saved 0.3 s after the last key) and waits for the writes under way, so that
// the end of the program does not cut them off. `quit` runs once they are done, or once `limit`
// has passed, whichever comes first; a storage that hangs must not keep the program alive.
void quitAfterPendingEdits(AppState& state, std::function<void()> quit,
                           std::chrono::milliseconds limit = std::chrono::seconds(3));

} // namespace quorva

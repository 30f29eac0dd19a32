#pragma once

class QWindow;

namespace quorva {

// Shows the window in the state it had: a maximized or full-screen window stays so (QWindow::show()
// would make it a normal one), a minimized one is restored.
void showWindowAsItWas(QWindow* window);

// Shows the window as it was, raises it and asks for the focus: the tray's "Open Quorva" and a
// second launch of the program.
void bringWindowForward(QWindow* window);

} // namespace quorva

/*
 * Makes a window visible by clearing only its minimized flag, then optionally raises it and
 * requests activation; a null window is ignored throughout.
 */
#include "WindowRaising.h"

#include <QWindow>

namespace quorva {

void showWindowAsItWas(QWindow* window) {
    if (!window)
        return;
    if (window->windowStates().testFlag(Qt::WindowMinimized))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->setVisible(true);
}

void bringWindowForward(QWindow* window) {
    if (!window)
        return;
    showWindowAsItWas(window);
    window->raise();
    window->requestActivate();
}

} // namespace quorva

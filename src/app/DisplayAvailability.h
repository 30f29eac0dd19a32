#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QtGlobal>

namespace quorva {

// Whether the application's window system can be reached, asked before QApplication is built: Qt
// aborts the process when its platform plug-in cannot connect. The platform comes from
// `-platform NAME` among the arguments, else QT_QPA_PLATFORM (a ";"-separated list of choices, each
// with optional ":options"), else the session's display. Platforms that need no display server
// (offscreen, minimal, framebuffers, VNC) always count as reachable.
inline bool canOpenDisplay(const QStringList& arguments = {}) {
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == u"-platform" || arguments[i] == u"--platform")
            platforms = arguments[i + 1].toLocal8Bit();
    }
    const bool hasX11 = !qgetenv("DISPLAY").isEmpty();
    const bool hasWayland = !qgetenv("WAYLAND_DISPLAY").isEmpty();
    if (platforms.isEmpty())
        return hasX11 || hasWayland;
    for (const QByteArray& choice : platforms.split(';')) {
        const QByteArray name = choice.split(':').first().trimmed();
        if (name == "xcb" ? hasX11 : name.startsWith("wayland") ? hasWayland : !name.isEmpty())
            return true;
    }
    return false;
}

inline const char* const noDisplayMessage =
    "quorva: cannot open a display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "see 'quorva --help' for the commands that need none\n";

} // namespace quorva

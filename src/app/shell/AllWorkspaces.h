#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

class QWindow;

namespace quorva {

// Puts a window on every workspace (virtual desktop) or back on the current one, as the window
// manager understands it: on X11 the EWMH sticky state and the "all desktops" number. Elsewhere
// (Wayland, the offscreen platform) there is no standard way and nothing happens.
class AllWorkspaces {
public:
    AllWorkspaces() = delete;

    // "All desktops" in _NET_WM_DESKTOP.
    static constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

    // One client message to the root window: its type, then its data, each either a number or
    // (when `atom` is set) the atom of that name. Source indication 1: a normal application.
    struct Message {
        QByteArray type;
        std::uint32_t action;
        QByteArray atom;
    };
    // What a mapped window asks the window manager for; `currentDesktop` is where a window that
    // leaves every workspace stays.
    static QList<Message> messages(bool everyWorkspace, std::uint32_t currentDesktop);

    // Sets or clears the state: a window not shown yet gets it as properties that the window
    // manager reads when it maps the window, a shown one asks for it in messages. False when the
    // platform has no such state.
    static bool apply(QWindow* window, bool everyWorkspace);
};

} // namespace quorva

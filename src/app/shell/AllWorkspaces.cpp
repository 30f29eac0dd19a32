/*
 * Asks an X11 window manager, through raw XCB calls, to show a window on all desktops or on one.
 * apply() picks the path by visibility: a hidden window has its properties edited in place, while
 * a visible one leads to client messages sent to the root window. Both paths look atoms up by name
 * and read existing values through the same helper. Without XCB in the build, apply() just reports
 * false.
 */
#include "AllWorkspaces.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef QUORVA_HAS_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#endif

namespace quorva {

namespace {

constexpr std::uint32_t removeState = 0;
constexpr std::uint32_t addState = 1;
constexpr std::uint32_t fromApplication = 1;

} // namespace

QList<AllWorkspaces::Message> AllWorkspaces::messages(bool everyWorkspace, std::uint32_t currentDesktop) {
    return {
        {"_NET_WM_STATE", everyWorkspace ? addState : removeState, "_NET_WM_STATE_STICKY"},
        {"_NET_WM_DESKTOP", everyWorkspace ? allDesktops : currentDesktop, {}},
    };
}

#ifdef QUORVA_HAS_XCB

namespace {

// Waits for the server's reply. The 0 asks the server to create the atom if it does not exist yet,
// so XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, name.size(), name.constData());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type) {
    // The limit of 1024 counts 32-bit units, so at most 1024 values are read.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<std::uint32_t> values;
    // A property that is missing or of another type leaves the list empty, the same as a failed
    // request.
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes give 3 values. They are copied out because the reply is
        // freed below.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Before the window is mapped: the properties the window manager reads when it takes the window
// on. Qt merges its own states into _NET_WM_STATE when it maps the window, keeping this one.
void setProperties(xcb_connection_t* connection, xcb_window_t window, bool everyWorkspace) {
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
    std::vector<std::uint32_t> states = cardinals(connection, window, state, XCB_ATOM_ATOM);
    // Removing the atom before adding it back keeps it in the list at most once, and the other
    // states survive the replacement below.
    std::erase(states, sticky);
    if (everyWorkspace) {
        states.push_back(sticky);
        const std::uint32_t all = AllWorkspaces::allDesktops;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &all);
    } else {
        // With no desktop requested, the window manager chooses one when it takes the window on.
        xcb_delete_property(connection, window, desktop);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
}

void sendMessages(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, bool everyWorkspace) {
    // The root window holds the current desktop's number; if it cannot be read, desktop 0 is used.
    const std::vector<std::uint32_t> current =
        cardinals(connection, root, atom(connection, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    for (const AllWorkspaces::Message& message :
         AllWorkspaces::messages(everyWorkspace, current.empty() ? 0 : current[0])) {
        // Zeroed so that the unused slots are 0; for _NET_WM_STATE, slot 2 would name a second
        // state to change.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(connection, message.type);
        event.data.data32[0] = message.action;
        // The two messages place the source indication differently. Turning the state on sends {1,
        // sticky atom, 0, 1, 0} for _NET_WM_STATE and {0xFFFFFFFF, 1, 0, 0, 0} for
        // _NET_WM_DESKTOP.
        if (message.atom.isEmpty()) {
            event.data.data32[1] = fromApplication;
        } else {
            event.data.data32[1] = atom(connection, message.atom);
            event.data.data32[3] = fromApplication;
        }
        // The event goes to the root window with these masks because the window manager listens
        // there for substructure requests; the window concerned is named inside the event.
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
    }
}

} // namespace

// True means the requests were sent, not that the window manager honoured them.
bool AllWorkspaces::apply(QWindow* window, bool everyWorkspace) {
    // Other platforms may answer for X11 too (offscreen does, without a connection of its own).
    if (!window || !qGuiApp || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return false;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // winId() creates the native window if there is none yet, so a window never shown also has an
    // id to set properties on.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Once mapped, the window manager owns these properties and only takes requests.
    if (window->isVisible())
        sendMessages(connection, root, id, everyWorkspace);
    else
        setProperties(connection, id, everyWorkspace);
    // XCB buffers requests; without the flush they could wait until something else writes to the
    // connection.
    xcb_flush(connection);
    return true;
}

#else

bool AllWorkspaces::apply(QWindow*, bool) {
    return false;
}

#endif

} // namespace quorva

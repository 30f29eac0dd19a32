#pragma once

#include <functional>

namespace quorva {

// How libdbus finds this user's session bus, and the one case where start-up tells it not to look.
//
// Qt first asks for the session bus while the main window is being made: its accessibility bridge
// does, when the first view names itself for assistive technology. Without a bus address in the
// environment and without the user's bus socket in the runtime folder, libdbus "autolaunches": it
// forks the whole process to run dbus-launch, which starts or finds a bus for the X display. Where
// dbus-launch is not installed that can only fail, after the fork has copied the process and the
// child has tried every folder of PATH, and the window waits for it: on a virtual display that was
// nearly half the time the window took to be made. There the bus is declared absent before Qt asks
// (DBUS_SESSION_BUS_ADDRESS=disabled:), which is the answer libdbus would have reached, at once. The
// programs this one opens inherit it; they would not have found a bus either.
class SessionBusLookup {
public:
    // What libdbus looks at, in its order.
    struct Facts {
        // DBUS_SESSION_BUS_ADDRESS or DBUS_STARTER_ADDRESS set: libdbus goes where they say.
        std::function<bool()> addressGiven;
        // $XDG_RUNTIME_DIR/bus exists: the user's bus (a systemd session's) is likely there.
        std::function<bool()> userBusSocket;
        // dbus-launch in /usr/bin or on PATH, where libdbus runs it from.
        std::function<bool()> dbusLaunchInstalled;
    };

    static Facts ofThisMachine();
    static bool autolaunchIsFutile(const Facts& facts);
    // Call before the application object is made.
    static void skipFutileAutolaunch(const Facts& facts);
    static void skipFutileAutolaunch();
};

} // namespace quorva

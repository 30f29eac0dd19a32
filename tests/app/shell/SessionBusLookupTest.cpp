// Start-up declares the session bus absent only where libdbus could not have found or started one,
// and reads that from the environment and the folders libdbus looks in.

#include <gtest/gtest.h>

#include "app/shell/SessionBusLookup.h"
#include "support/Environment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quorva {
namespace {

// The variables the lookup reads or writes.
test::ClearedEnvironment busEnvironment() {
    // Starting with all four cleared keeps the session that runs the tests, which may well have a
    // bus of its own, from deciding a result.
    return {"DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_ADDRESS", "XDG_RUNTIME_DIR", "PATH"};
}

// Fixed answers in place of the machine's, so that each combination can be tried on any host. The
// values are captured by copy because the functions outlive this call.
SessionBusLookup::Facts factsOf(bool addressGiven, bool userBusSocket, bool dbusLaunchInstalled) {
    SessionBusLookup::Facts facts;
    facts.addressGiven = [addressGiven] { return addressGiven; };
    facts.userBusSocket = [userBusSocket] { return userBusSocket; };
    facts.dbusLaunchInstalled = [dbusLaunchInstalled] { return dbusLaunchInstalled; };
    return facts;
}

// The lookup may find the program here even when PATH leads nowhere, so the tests below expect
// "not installed" only where this returns false.
bool systemHasDbusLaunch() {
    return QFileInfo(QStringLiteral("/usr/bin/dbus-launch")).isExecutable();
}

TEST(SessionBusLookup, DeclaresTheBusAbsentOnlyWhereAutolaunchCouldNotFindOne) {
    struct Case {
        const char* name;
        bool addressGiven;
        bool userBusSocket;
        bool dbusLaunchInstalled;
        bool declared;
    };
    // One way of finding a bus is enough to leave the variable alone: only the first row, with all
    // three answers false, expects it to be set.
    for (const Case& c : {Case{"nothing to find a bus with", false, false, false, true},
                          Case{"an address given", true, false, false, false},
                          Case{"the user's bus socket", false, true, false, false},
                          Case{"dbus-launch installed", false, false, true, false},
                          Case{"everything", true, true, true, false}}) {
        // Made anew for each case, since the first one sets the address and the next must not
        // inherit it.
        const test::ClearedEnvironment environment = busEnvironment();
        SessionBusLookup::skipFutileAutolaunch(
            factsOf(c.addressGiven, c.userBusSocket, c.dbusLaunchInstalled));
        // qgetenv gives an empty array for a variable that is not set, which equals QByteArray().
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), c.declared ? QByteArray("disabled:") : QByteArray())
            << c.name;
    }
}

TEST(SessionBusLookup, ReadsTheAddressesTheRuntimeFolderAndPath) {
    const test::ClearedEnvironment environment = busEnvironment();
    const QTemporaryDir runtime;
    const QTemporaryDir bin;
    ASSERT_TRUE(runtime.isValid() && bin.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("PATH", QFile::encodeName(bin.path()));
    // Taken once and asked repeatedly: each function reads the environment when it is called, so
    // it sees the changes made below.
    const SessionBusLookup::Facts facts = SessionBusLookup::ofThisMachine();

    EXPECT_FALSE(facts.addressGiven());
    qputenv("DBUS_STARTER_ADDRESS", "unix:path=/run/user/1000/bus");
    EXPECT_TRUE(facts.addressGiven());
    // Removed before the other variable is set, so that each of the two is shown to count on its
    // own.
    qunsetenv("DBUS_STARTER_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
    EXPECT_TRUE(facts.addressGiven());

    EXPECT_FALSE(facts.userBusSocket());
    // An ordinary file is enough here: the lookup goes by the name "bus" in the runtime folder and
    // does not connect.
    QFile bus(runtime.filePath(QStringLiteral("bus")));
    ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
    bus.close();
    EXPECT_TRUE(facts.userBusSocket());
    // The file still exists, but without the variable there is no folder to look in.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(facts.userBusSocket());

    // A file of that name that cannot run is not dbus-launch.
    QFile launcher(bin.filePath(QStringLiteral("dbus-launch")));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.close();
    if (!systemHasDbusLaunch()) {
        EXPECT_FALSE(facts.dbusLaunchInstalled());
    }
    // Only the permission changes, so the different answer comes from the file having become
    // executable.
    ASSERT_TRUE(launcher.setPermissions(launcher.permissions() | QFileDevice::ExeOwner));
    EXPECT_TRUE(facts.dbusLaunchInstalled());

    // An empty entry of PATH is the working folder.
    const QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    qputenv("PATH", QFile::encodeName(elsewhere.path()));
    if (!systemHasDbusLaunch()) {
        EXPECT_FALSE(facts.dbusLaunchInstalled());
    }
    // The trailing colon adds the empty entry: "/tmp/x:" splits into "/tmp/x" and "". The folder
    // before the colon holds no launcher, so only the working folder can supply it.
    qputenv("PATH", QFile::encodeName(elsewhere.path() + u':'));
    ASSERT_TRUE(QDir::setCurrent(bin.path()));
    EXPECT_TRUE(facts.dbusLaunchInstalled());
    // The working folder belongs to the whole process and bin is deleted at the end of this test,
    // so it is put back for the tests that follow.
    QDir::setCurrent(before);
}

TEST(SessionBusLookup, LeavesAnAddressAlreadySet) {
    const test::ClearedEnvironment environment = busEnvironment();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
    // Called without facts, it goes by the machine's own, which must notice the address set above.
    SessionBusLookup::skipFutileAutolaunch();
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/run/user/1000/bus"));
}

} // namespace
} // namespace quorva

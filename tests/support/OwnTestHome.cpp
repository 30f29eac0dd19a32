#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstdlib>

namespace {

// A test program keeps its settings, data, caches and sockets in a home folder of its own, never in
// the user's: tests/own_home.sh makes one for every run under ctest, and a program started directly
// (a seed sweep, scripts/screenshots) makes its own here, before main, and removes it at its exit.
// Work a test leaves running past its end (a store on a hanging disk) lands there too.
struct OwnTestHome {
    OwnTestHome() {
        if (qEnvironmentVariableIsSet("QUORVA_TEST_HOME"))
            return;
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/quorva-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        home = QString::fromLocal8Bit(pattern);
        for (const char* folder : {"/.config", "/.local/share", "/.cache", "/runtime"})
            QDir().mkpath(home + QLatin1String(folder));
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("QUORVA_TEST_HOME", pattern);
        qputenv("HOME", pattern);
        qputenv("XDG_CONFIG_HOME", pattern + "/.config");
        qputenv("XDG_DATA_HOME", pattern + "/.local/share");
        qputenv("XDG_CACHE_HOME", pattern + "/.cache");
        qputenv("XDG_RUNTIME_DIR", pattern + "/runtime");
    }
    ~OwnTestHome() {
        if (!home.isEmpty())
            QDir(home).removeRecursively();
    }
    QString home;
};

const OwnTestHome ownTestHome;

} // namespace

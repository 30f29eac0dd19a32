#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

bool poolThreadsRemain() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        QFile name(tasks.filePath(id + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("Thread (pooled)"))
            return true;
    }
    return false;
}

// The leak check at exit stops every thread to read its stack and thread-local memory. Qt's pool
// threads are detached: when the pool is torn down at exit, its threads are still unwinding while
// the check runs, and now and then the checker itself crashes on one ("Tracer caught signal 11")
// after every test has passed. The pool is emptied after the last test instead, and the program
// waits until the system has ended its threads.
class PoolThreadsEnd : public testing::Environment {
public:
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        const QDeadlineTimer deadline(5000);
        while (poolThreadsRemain() && !deadline.hasExpired())
            QThread::msleep(2);
    }
};

const testing::Environment* const poolThreadsEnd = testing::AddGlobalTestEnvironment(new PoolThreadsEnd);

} // namespace

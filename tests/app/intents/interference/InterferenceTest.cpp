#include "InterferenceRun.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

// The running application's changes (from its windows and from commands on its socket) interleaved
// with what sync tools, backups and users do to its files, and a disk that fills up, at random
// moments chosen by a seed; then the application ends one of its ways, its disk full or not, and
// starts again with room. However they meet, every change the application confirmed, or kept for
// want of room, is on disk and every running timer still stops. Other programs work on the folder
// beside it (commands run on the folder itself, two at once), the disk turns slow, another machine's
// tags arrive in place and in copies, data files become folders or FIFOs, and the folder is reached
// through a link at one start and by its own path at the next. A share of the seeds runs the real
// program as a process of its own, drives it by commands and ends it by SIGTERM, SIGINT, SIGHUP or
// kill -9.
//
//   QUORVA_INTERFERENCE_SEEDS=N         run just N seeds from the first on
//   QUORVA_INTERFERENCE_FIRST_SEED=S    the first of them (default 1)
//   QUORVA_INTERFERENCE_TRACE=1         print each step as it is taken, among the log lines
//   QUORVA_INTERFERENCE_DISK_FILLS=0    never fill the disk (as the kept seeds run)
//   QUORVA_INTERFERENCE_KINDS=1         print, for each seed, whether it held and the kinds of step
//                                       it took that the generator once left out
//
// The data folder lies on a small file system of its own where the tests may mount one (as root),
// so that the disk can fill; elsewhere that action is left out.
//
// Without them, the kept seeds and the first dozen run. A failing seed prints itself and the steps
// it took; add it to keptSeeds once mended. Each step's kind and target come from the seed alone,
// so a seed takes the same steps in every run.

namespace quorva {
namespace {

using namespace test;

// Seeds that once found a fault, run every time without a disk that fills: a folder moved away
// under a command or a poll, a deletion not yet noticed when timers were stopped, an undone deletion
// of a copy shown stale, a file deleted or replaced right after a write, a write that failed while
// the folder was away followed by an older copy, a tags file read half written, and a tags
// write-back left to the next minute's poll. They were found when a step's target depended on what
// the window showed; they take other steps since, and stay as scenarios of their own.
const std::vector<unsigned> keptSeeds{13, 14, 21, 32, 36, 39, 41, 55, 85, 3798, 5093, 10098, 15497};
// The same with a disk that fills: a change kept for want of room written only a minute after the
// room came back, and the undo of a deletion kept so writing back a stale copy. Then: a signal while a
// window's quit waits for its storage's answer on a full disk (108); two commands at once beside the
// application on a full disk, each keeping its change (551); changes kept while the folder was reached
// through a link, the next start by its own path (218); a month deleted on a full disk, kept whole at
// the end, then not taken in at the start with room (537). Then: a copy left beside a month that did
// not read while the application itself wrote the month mended, and the folder made again by a write
// while it was away (2000); tags kept at the end beside a tags file emptied on the full disk (10024);
// a command that failed telling other runs' kept changes as its own (10166); another machine's tags
// taken in by a write-back and never shown (20037); another machine's tags copied into the tags file
// in place while a write-back on a slow disk replaced it, cutting the copy off the path (62098).
const std::vector<unsigned> keptFullDiskSeeds{31877, 34358, 108,   218,   537,  551,
                                              2000,  10024, 10166, 20037, 62098};

// What the last run's application left going (a command it was answering as it ended, on its way
// through storage work that was still queued) goes on through the event loop, as it would in a
// program that lives on, until the loop has been quiet for a while: what it holds is not left to
// the leak checker at exit.
void finishWhatTheRunsLeftGoing() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const QDeadlineTimer limit(20000);
    QDeadlineTimer quiet(1000);
    while (!quiet.hasExpired() && !limit.hasExpired()) {
        if (dispatcher->processEvents(QEventLoop::AllEvents))
            quiet.setRemainingTime(1000);
        else
            QThread::msleep(10);
    }
}

int environmentNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

TEST(Interference, TheApplicationsConfirmedChangesSurviveWhateverHappensToItsFiles) {
    // Each seed, and whether the disk may fill in its run.
    std::vector<std::pair<unsigned, bool>> seeds;
    const int first = environmentNumber("QUORVA_INTERFERENCE_FIRST_SEED", 1);
    const int count = environmentNumber("QUORVA_INTERFERENCE_SEEDS", 0);
    const bool diskFills = environmentNumber("QUORVA_INTERFERENCE_DISK_FILLS", 1) != 0;
    const bool printKinds = environmentNumber("QUORVA_INTERFERENCE_KINDS", 0) != 0;
    for (int i = 0; i < count; ++i)
        seeds.emplace_back(unsigned(first + i), diskFills);
    if (count == 0) {
        for (const unsigned seed : keptSeeds)
            seeds.emplace_back(seed, false);
        for (const unsigned seed : keptFullDiskSeeds)
            seeds.emplace_back(seed, true);
        for (unsigned seed = 1; seed <= 12; ++seed)
            seeds.emplace_back(seed, true);
    }
    int failed = 0;
    std::size_t ran = 0;
    for (const auto& [seed, fills] : seeds) {
        InterferenceRun run(seed, {fills});
        const QString failure = run.run();
        ++ran;
        if (!failure.isEmpty()) {
            ++failed;
            ADD_FAILURE() << failure.toStdString() << "\n  again: QUORVA_INTERFERENCE_FIRST_SEED=" << seed
                          << " QUORVA_INTERFERENCE_SEEDS=1"
                          << (fills ? "" : " QUORVA_INTERFERENCE_DISK_FILLS=0");
        }
        if (printKinds) {
            QStringList kinds(run.kinds().begin(), run.kinds().end());
            std::printf("kinds of seed %u, %s: %s\n", seed, failure.isEmpty() ? "held" : "failed",
                        qUtf8Printable(kinds.join(QStringLiteral("; "))));
            std::fflush(stdout);
        }
        if (run.hung()) {
            ADD_FAILURE() << "seed " << seed << " left a coroutine of the application running; the "
                          << seeds.size() - ran << " seeds after it were not run";
            break;
        }
    }
    std::printf("interference: %zu seeds, %d failed\n", ran, failed);
    finishWhatTheRunsLeftGoing();
}

// A seed is a recipe: run again, it takes the same steps on the same targets, whatever the
// application made of them the first time.
TEST(Interference, ASeedTakesTheSameStepsInEveryRun) {
    for (const unsigned seed : {5u, 25u}) {
        InterferenceRun first(seed, {});
        first.run();
        InterferenceRun again(seed, {});
        again.run();
        ASSERT_FALSE(first.hung() || again.hung()) << seed;
        EXPECT_EQ(first.steps().join(QStringLiteral("\n")).toStdString(),
                  again.steps().join(QStringLiteral("\n")).toStdString())
            << "seed " << seed;
    }
    finishWhatTheRunsLeftGoing();
}

} // namespace
} // namespace quorva

#include "app/state/DataFolderWatch.h"
#include "support/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace quorva;

namespace {

// Counts a watch's announcements.
struct Announcements {
    int count = 0;
    explicit Announcements(DataFolderWatch& watch) {
        QObject::connect(&watch, &DataFolderWatch::changed, [this] { ++count; });
    }
};

// Waits, as the event loop runs, until at least `count` announcements were heard.
bool heard(const Announcements& heardSoFar, int count = 1, int timeoutMs = 3000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (heardSoFar.count < count && elapsed.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return heardSoFar.count >= count;
}

class FolderWatch : public testing::Test {
protected:
    QTemporaryDir root;
    QString folder = root.filePath("Quorva");

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(folder + "/records/2025/03"));
        test::writeFile(folder + "/tags.automerge", "tags");
        test::writeFile(folder + "/records/2025/03.automerge", "march");
    }
};

} // namespace

// Every way another program or a sync service changes a data file is announced, once per burst.
TEST_F(FolderWatch, AnnouncesEveryWayADataFileChanges) {
    const struct {
        const char* what;
        std::function<void(const QString&)> change;
    } cases[] = {
        {"the tags file written in place",
         [](const QString& base) {
             QFile tags(base + "/tags.automerge");
             ASSERT_TRUE(tags.open(QIODevice::Append));
             tags.write("more");
         }},
        {"a month file replaced by a rename",
         [](const QString& base) {
             test::writeFile(base + "/records/2025/.03.automerge.part", "march again");
             QDir().rename(base + "/records/2025/.03.automerge.part", base + "/records/2025/03.automerge");
         }},
        {"a recovery copy written beside its month",
         [](const QString& base) { test::writeFile(base + "/records/2025/03.recovery.automerge", "copy"); }},
        {"a month file removed",
         [](const QString& base) { QFile::remove(base + "/records/2025/03.automerge"); }},
        {"a month file's times set",
         [](const QString& base) {
             QFile file(base + "/records/2025/03.automerge");
             file.open(QIODevice::ReadWrite);
             file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime);
         }},
    };
    for (const auto& each : cases) {
        SetUp();
        DataFolderWatch watch(folder);
        ASSERT_TRUE(watch.start());
        Announcements changed(watch);
        each.change(folder);
        EXPECT_TRUE(heard(changed)) << each.what;
        // One burst, one announcement.
        QThread::msleep(2 * DataFolderWatch::settleTime.count());
        QCoreApplication::processEvents();
        EXPECT_EQ(changed.count, 1) << each.what;
    }
}

// A year that begins after the start gets its folder, and the months written into it are announced.
TEST_F(FolderWatch, FollowsYearFoldersMadeLater) {
    DataFolderWatch watch(folder);
    ASSERT_TRUE(watch.start());
    Announcements changed(watch);
    ASSERT_TRUE(QDir().mkpath(folder + "/records/2026"));
    ASSERT_TRUE(heard(changed));
    test::writeFile(folder + "/records/2026/01.automerge", "january");
    EXPECT_TRUE(heard(changed, 2));
}

// The data folder moved away: that is announced, nothing is watched, and once the folder is back a
// new start watches it again.
TEST_F(FolderWatch, ADataFolderThatGoesIsAnnouncedAndWatchedAgainWhenBack) {
    DataFolderWatch watch(folder);
    ASSERT_TRUE(watch.start());
    Announcements changed(watch);
    int watchingChanges = 0;
    QObject::connect(&watch, &DataFolderWatch::watchingChanged, [&watchingChanges] { ++watchingChanges; });
    const QString moved = root.filePath("Moved");
    ASSERT_TRUE(QDir().rename(folder, moved));
    ASSERT_TRUE(heard(changed));
    EXPECT_FALSE(watch.isWatching());
    ASSERT_EQ(watchingChanges, 1);
    EXPECT_FALSE(watch.start());

    ASSERT_TRUE(QDir().rename(moved, folder));
    EXPECT_TRUE(watch.start());
    const int before = changed.count;
    test::writeFile(folder + "/records/2025/03.automerge", "back");
    EXPECT_TRUE(heard(changed, before + 1));
}

/*
 * Tracks recently used tags in a settings file, most recent first and at most four after a track.
 * The tests write through the store or straight into the settings key, then compare what track
 * returns with what load finds. Entries that are not ids are skipped on reading and stay in the
 * file until a track with a tag writes the list anew.
 */
#include "shared/tracking/RecentTagsStore.h"

#include "shared/utilities/UuidText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorva;

namespace {

class RecentTags : public testing::Test {
protected:
    // The file path, the settings and the store are built from one another, so they must stay in
    // this order.
    QTemporaryDir dir;
    QString file = dir.filePath("group.dev.quorva.apps.conf");
    std::shared_ptr<QSettings> settings = std::make_shared<QSettings>(file, QSettings::IniFormat);
    RecentTagsStore store{settings};
    QList<QUuid> tags = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(),
                         QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};

    // What another process reading the same file finds.
    QList<QUuid> readBack() const {
        return RecentTagsStore(std::make_shared<QSettings>(file, QSettings::IniFormat)).load();
    }
};

} // namespace

TEST_F(RecentTags, TracksTheFourMostRecentTagsMostRecentFirst) {
    const QUuid a = tags[0], b = tags[1], c = tags[2], d = tags[3], e = tags[4];
    for (const QUuid& tag : {a, b, c, d, e})
        store.track(tag);
    // Five tags were tracked, so the oldest, a, has dropped out.
    EXPECT_EQ(readBack(), (QList<QUuid>{e, d, c, b}));

    store.save({a, b, c});
    // A tag already in the list moves to the front instead of appearing twice; tracking it again
    // changes nothing.
    EXPECT_EQ(store.track(b), (QList<QUuid>{b, a, c}));
    EXPECT_EQ(store.track(b), (QList<QUuid>{b, a, c}));
    EXPECT_EQ(readBack(), (QList<QUuid>{b, a, c}));
}

// In an INI file a list of one string looks the same as a plain string, so the reader has to
// accept both.
TEST_F(RecentTags, AListOfOneSurvivesTheSettingsFile) {
    store.track(tags[0]);
    EXPECT_EQ(readBack(), QList<QUuid>{tags[0]});
}

TEST_F(RecentTags, AStartWithoutTagWritesNothing) {
    store.save({tags[0]});
    settings->setValue("recentTagIds", QStringList{"not an id", UuidText::format(tags[1])});
    EXPECT_EQ(store.track(std::nullopt), QList<QUuid>{tags[1]});
    // The raw value still has both entries. Storing the returned list would have left one.
    EXPECT_EQ(settings->value("recentTagIds").toStringList().size(), 2);
}

TEST_F(RecentTags, MalformedSettingsReadAsFewerTagsAndAreRepairedByTheNextStart) {
    settings->setValue("recentTagIds", QStringList{"not an id", UuidText::format(tags[1])});
    EXPECT_EQ(store.load(), QList<QUuid>{tags[1]});
    EXPECT_EQ(store.track(tags[2]), (QList<QUuid>{tags[2], tags[1]}));
    EXPECT_EQ(readBack(), (QList<QUuid>{tags[2], tags[1]}));

    settings->setValue("recentTagIds", 42);
    EXPECT_TRUE(store.load().isEmpty());
}

TEST_F(RecentTags, ListsWrittenByOthersAreCutOnlyByTheNextTrack) {
    QStringList six;
    for (const QUuid& tag : tags)
        six.append(UuidText::format(tag));
    settings->setValue("recentTagIds", six);
    EXPECT_EQ(store.load(), tags);
    // The sixth tag moves to the front and the first three follow it; the other two are cut to
    // keep four.
    EXPECT_EQ(store.track(tags[5]), (QList<QUuid>{tags[5], tags[0], tags[1], tags[2]}));
}

// Without settings, track still returns a list with the tag, but the next load is empty because
// there is nowhere to keep it.
TEST(RecentTagsWithoutSuite, RemembersNothing) {
    RecentTagsStore store;
    const QUuid tag = QUuid::createUuid();
    EXPECT_TRUE(store.load().isEmpty());
    EXPECT_EQ(store.track(tag), QList<QUuid>{tag});
    EXPECT_TRUE(store.load().isEmpty());
}

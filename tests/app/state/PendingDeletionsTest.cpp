// The undo of a deletion: how long it stays open, where an undo puts the record back, and when the
// images kept for it are deleted from disk.

#include "AppStateTestSupport.h"

#include "app/state/PendingDeletions.h"

using namespace quorva;
using namespace quorva::test;
using namespace std::chrono_literals;

namespace {

class Deletions : public StateOnFolder {
protected:
    ServiceGraph services;
    PendingDeletions deletions;
    int changed = 0;

    void SetUp() override {
        StateOnFolder::SetUp();
        QObject::connect(&deletions, &PendingDeletions::changed, [this] { ++changed; });
        services = environment().makeServices(folder);
    }

    // A record deleted with its images kept, as a deletion that can be undone leaves it.
    PendingDeletion deleted(const QString& comment, bool withImage, const QDateTime& at) {
        TimeTrackingService side = sideService();
        TimeRecord record =
            side.createManualRecord(utc(2025, 3, 7, 7), utc(2025, 3, 7, 8), std::nullopt, comment, {});
        if (withImage)
            record = side.addImage("jpeg bytes", record, "jpg");
        side.deleteRecord(record, true);
        return {record.id(), record, at};
    }

    bool imageOnDisk(const PendingDeletion& deletion) const {
        return QFile::exists(folder + "/records/2025/03/" + deletion.record.images().first());
    }

    QStringList comments() const {
        QStringList texts;
        for (const PendingDeletion& deletion : deletions.list())
            texts.append(deletion.record.comment().value_or(QString()));
        return texts;
    }
};

} // namespace

TEST_F(Deletions, EachUndoEndsSixtySecondsAfterItsDeletionAndOnlyThenTheImagesGo) {
    const PendingDeletion first = deleted("first", true, clock->now());
    const PendingDeletion plain = deleted("plain", false, clock->now().addSecs(10));
    const PendingDeletion last = deleted("last", true, clock->now().addSecs(20));
    for (const PendingDeletion& deletion : {first, plain, last})
        deletions.add(deletion);
    EXPECT_EQ(deletions.nextEnd(), std::optional<QDateTime>(clock->now().addSecs(60)));

    EXPECT_EQ(deletions.expire(clock->now().addMSecs(59999), services.tracking), std::nullopt);
    EXPECT_EQ(comments(), (QStringList{"first", "plain", "last"}));

    changed = 0;
    std::optional<QFuture<void>> purge = deletions.expire(clock->now().addSecs(70), services.tracking);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(comments(), QStringList{"last"});
    EXPECT_EQ(deletions.nextEnd(), std::optional<QDateTime>(clock->now().addSecs(80)));
    ASSERT_TRUE(purge);
    EXPECT_TRUE(imageOnDisk(first)) << "purged on the folder's executor";
    settle();
    EXPECT_TRUE(purge->isFinished());
    EXPECT_FALSE(imageOnDisk(first));
    EXPECT_TRUE(imageOnDisk(last));

    EXPECT_EQ(deletions.confirm(plain.id, services.tracking), std::nullopt) << "already ended";
    purge = deletions.confirm(last.id, services.tracking);
    ASSERT_TRUE(purge);
    settle();
    EXPECT_FALSE(imageOnDisk(last));
    EXPECT_TRUE(deletions.list().isEmpty());
    EXPECT_EQ(deletions.nextEnd(), std::nullopt);
}

// An undo takes the deletion out while the record is restored; when the restore fails it goes back
// to the place it had, so the undo bar does not reorder under the user.
TEST_F(Deletions, AFailedUndoPutsTheDeletionBackWhereItWas) {
    for (const char* comment : {"a", "b", "c"})
        deletions.add(deleted(comment, false, clock->now()));
    const QUuid middle = deletions.list()[1].id;
    changed = 0;
    auto taken = deletions.take(middle);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->first, 1);
    EXPECT_EQ(comments(), (QStringList{"a", "c"}));
    EXPECT_FALSE(deletions.contains(middle));
    EXPECT_EQ(deletions.take(middle), std::nullopt);

    deletions.putBack(taken->first, taken->second);
    EXPECT_EQ(comments(), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(deletions.contains(middle));
    EXPECT_EQ(changed, 2);

    // Others ended meanwhile: it goes back as far as the list now reaches.
    taken = deletions.take(deletions.list()[2].id);
    deletions.takeAll();
    deletions.putBack(taken->first, taken->second);
    EXPECT_EQ(comments(), QStringList{"c"});
}

// A folder switch ends every undo: their images go through the service of the folder they were
// deleted from.
TEST_F(Deletions, ImagesArePurgedThroughTheServiceTheyWereDeletedFrom) {
    const PendingDeletion deletion = deleted("photo", true, clock->now());
    deletions.add(deletion);
    const ServiceGraph other = environment().makeServices(otherFolder);
    const QList<PendingDeletion> ended = deletions.takeAll();
    EXPECT_TRUE(deletions.list().isEmpty());
    EXPECT_EQ(PendingDeletions::purgeImages({}, services.tracking), std::nullopt);
    std::optional<QFuture<void>> purge = PendingDeletions::purgeImages(ended, services.tracking);
    ASSERT_TRUE(purge);
    EXPECT_EQ(executor(otherFolder).pending(), 0);
    EXPECT_EQ(executor(folder).pending(), 1);
    settle();
    EXPECT_FALSE(imageOnDisk(deletion));
}

TEST_F(Deletions, ASecondRequestFindsTheDeletionBeingWritten) {
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(deletions.beingWritten(id), std::nullopt);
    QPromise<std::optional<QString>> outcome;
    outcome.start();
    deletions.writing(id, outcome.future());
    outcome.addResult(QString("The record could not be deleted"));
    outcome.finish();
    ASSERT_TRUE(deletions.beingWritten(id));
    EXPECT_EQ(deletions.beingWritten(id)->result(),
              std::optional<QString>("The record could not be deleted"));
    deletions.written(id);
    EXPECT_EQ(deletions.beingWritten(id), std::nullopt);
}

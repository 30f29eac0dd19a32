/*
 * Checks how time records and tags are laid out as maps in an Automerge document and how the view
 * classes read them back. A test usually builds a plain value, writes it through a view's create
 * or update, and then looks both at the view's answer and at the raw keys, scalars and object ids
 * beneath it. The view tests share no state, since each one creates its own document. Where the
 * stored form matters, the document is saved and loaded again before it is inspected. The
 * remaining tests cover load failures, the parsing of root keys into identifiers, and the texts of
 * the error class.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTimeZone>

#include "shared/automerge/AutomergeDocument.h"
#include "shared/automerge/AutomergeError.h"
#include "shared/automerge/AutomergeProperty.h"
#include "shared/automerge/AutomergeTag.h"
#include "shared/automerge/AutomergeTimeRecord.h"
#include "shared/utilities/UuidText.h"
#include "support/Dates.h"
#include "support/Records.h"

namespace quorva {
namespace {

using automerge::ObjType;
using automerge::ROOT;
using automerge::ScalarValue;

using test::utc;

// The keys are returned in the engine's order and compared with alphabetical lists without
// sorting, so the tests below also depend on that order.
std::vector<std::string> keysOf(const SharedDocument& document, const automerge::ObjId& map) {
    return document->keys(map);
}

// The result of get is dereferenced unchecked, so the key must be present and hold an object.
// Tests that expect a missing key call get themselves and look at has_value.
automerge::ObjId mapAt(const SharedDocument& document, const automerge::ObjId& parent,
                       const std::string& key) {
    return document->get(parent, key)->objId();
}

// The start is fixed at 10:00:00.123 so that a loss of milliseconds shows up in comparisons. The
// defaults give a running record without tag, comment, images or metadata.
TimeRecord record(std::optional<QDateTime> end = std::nullopt, std::optional<QUuid> tag = std::nullopt,
                  std::optional<QString> comment = std::nullopt, QStringList images = {},
                  TimeRecord::Metadata metadata = {}) {
    return test::RecordBuilder(utc(2025, 3, 7, 10, 0, 0, 123), end)
        .tagged(tag)
        .commented(comment)
        .withImages(images)
        .withMetadata(metadata);
}

// Writes survive a save and a load by another engine instance: what the file holds, not what memory holds.
SharedDocument reloaded(const SharedDocument& document) {
    // The commit comes first so that the edits just made are part of the saved bytes. It changes
    // the caller's document, although the pointer is passed as const.
    AutomergeDocument::commitNow(*document);
    return AutomergeDocument::load(AutomergeDocument::save(*document));
}

TEST(AutomergeTimeRecordTest, NewRecordWritesOnlyItsPresentFields) {
    const SharedDocument document = AutomergeDocument::create();
    const TimeRecord running = record();
    AutomergeTimeRecord::create(document, ROOT, running);
    const SharedDocument saved = reloaded(document);

    const std::string key = UuidText::format(running.id()).toStdString();
    // Comparing the whole key list, not just looking the record up, also proves that create adds
    // nothing else to the root.
    EXPECT_EQ(keysOf(saved, ROOT), std::vector<std::string>{key});
    const automerge::ObjId map = mapAt(saved, ROOT, key);
    // An absent end, tag, comment or metadata leaves no key at all, while images is written even
    // when there are none, as a list of length 0.
    EXPECT_EQ(keysOf(saved, map), (std::vector<std::string>{"images", "startTime"}));
    EXPECT_EQ(saved->length(mapAt(saved, map, "images")), 0u);
}

TEST(AutomergeTimeRecordTest, OptionalFieldsComeAndGoAsKeys) {
    const SharedDocument document = AutomergeDocument::create();
    // The comment is present but holds an empty string, which differs from no comment: its key
    // must be written. The later std::nullopt is what removes it.
    TimeRecord value =
        record(utc(2025, 3, 7, 11, 0), QUuid::createUuid(), QString(), {"a.jpg"}, {{"k", "v"}});
    const AutomergeTimeRecord view = AutomergeTimeRecord::create(document, ROOT, value);
    EXPECT_EQ(keysOf(document, view.objectId()),
              (std::vector<std::string>{"comment", "endTime", "images", "metadata", "startTime", "tagId"}));
    EXPECT_EQ(view.asTimeRecord(), value);

    // Only these three are cleared. Images and metadata keep their values, so after the update
    // their keys must still be there beside startTime.
    value.setEndTime(std::nullopt);
    value.setTagId(std::nullopt);
    value.setComment(std::nullopt);
    view.update(value);
    const SharedDocument saved = reloaded(document);
    const automerge::ObjId map = mapAt(saved, ROOT, UuidText::format(value.id()).toStdString());
    EXPECT_EQ(keysOf(saved, map), (std::vector<std::string>{"images", "metadata", "startTime"}));
    // A view can be laid over a map that was loaded. The identifier is handed in because it is the
    // map's key in the root, not a field within the map.
    EXPECT_EQ(AutomergeTimeRecord(saved, map, value.id()).asTimeRecord(), value);
}

TEST(AutomergeTimeRecordTest, DatesKeepWholeMillisecondsOnly) {
    const SharedDocument document = AutomergeDocument::create();
    const TimeRecord value = record(utc(2025, 3, 7, 10, 0, 0, 999));
    const AutomergeTimeRecord view = AutomergeTimeRecord::create(document, ROOT, value);
    EXPECT_EQ(view.startTime(), utc(2025, 3, 7, 10, 0, 0, 123));
    // Looks beneath the view: the stored scalar must be a timestamp counted in milliseconds since
    // the epoch, so the .123 survives without any rounding to seconds.
    EXPECT_EQ(document->get(view.objectId(), "startTime")->scalar().asTimestamp(),
              utc(2025, 3, 7, 10, 0, 0, 123).toMSecsSinceEpoch());
    // A date 1.5 seconds before the epoch must stay at -1500. Cutting to whole seconds would give
    // -1000 or -2000 instead.
    EXPECT_EQ(
        AutomergeProperty::timestamp(QDateTime::fromMSecsSinceEpoch(-1500, QTimeZone::utc())).asTimestamp(),
        -1500);
    // An invalid date has no millisecond value to store, so it is refused with an exception and
    // not written as some arbitrary time.
    EXPECT_THROW(AutomergeProperty::timestamp(QDateTime()), automerge::Error);
}

// The map keeps its identity so that edits of other entries made on another machine merge.
TEST(AutomergeTimeRecordTest, MetadataMapIsEditedInPlace) {
    const SharedDocument document = AutomergeDocument::create();
    TimeRecord value = record(std::nullopt, std::nullopt, std::nullopt, {}, {{"a", "1"}});
    const AutomergeTimeRecord view = AutomergeTimeRecord::create(document, ROOT, value);
    const automerge::ObjId metadata = mapAt(document, view.objectId(), "metadata");

    // Clearing the metadata of a record that already has the map removes the entries one level
    // down. The key and the object id stay, unlike the cleared optional fields, whose keys go.
    value.setMetadata({});
    view.update(value);
    EXPECT_EQ(mapAt(document, view.objectId(), "metadata"), metadata);
    EXPECT_TRUE(keysOf(document, metadata).empty());
}

TEST(AutomergeTimeRecordTest, UnchangedMetadataEntryIsNotRewritten) {
    const SharedDocument document = AutomergeDocument::create();
    TimeRecord value = record(std::nullopt, std::nullopt, std::nullopt, {}, {{"a", "1"}});
    const AutomergeTimeRecord view = AutomergeTimeRecord::create(document, ROOT, value);
    const automerge::ObjId metadata = mapAt(document, view.objectId(), "metadata");
    // The operation id names the write that set the entry. Comparing it before and after the
    // update reveals a rewrite with the same text, which comparing values could not.
    const automerge::OpId before = document->get(metadata, "a")->opId();
    value.setMetadata({{"a", "1"}, {"b", "2"}});
    view.update(value);
    EXPECT_EQ(document->get(metadata, "a")->opId(), before);
    EXPECT_EQ(document->get(metadata, "b")->scalar().asStr(), "2");
}

TEST(AutomergeTimeRecordTest, EmptyMetadataCreatesNoMap) {
    const SharedDocument document = AutomergeDocument::create();
    const AutomergeTimeRecord view = AutomergeTimeRecord::create(document, ROOT, record());
    // The map first appears with the first entry. It is only kept when empty if it existed before,
    // as the test of editing in place shows.
    EXPECT_FALSE(document->get(view.objectId(), "metadata").has_value());
}

// Values another writer may have left: every read falls back to its fixed default.
TEST(AutomergeTimeRecordTest, MistypedValuesReadAsDefaults) {
    const SharedDocument document = AutomergeDocument::create();
    const QUuid id = QUuid::createUuid();
    // The map is filled by hand to get past the view's own checks. It has no startTime, and its
    // root key is in lower case, which does not matter here because the view gets the map and the
    // identifier directly.
    const automerge::ObjId map =
        document->putObject(ROOT, UuidText::format(id).toLower().toStdString(), ObjType::Map);
    document->put(map, "endTime", ScalarValue::str("yesterday"));
    document->put(map, "tagId", ScalarValue::str("not-a-uuid"));
    document->put(map, "comment", ScalarValue::integer(5));
    document->put(map, "images", ScalarValue::str("a.jpg"));
    const automerge::ObjId metadata = document->putObject(map, "metadata", ObjType::Map);
    document->put(metadata, "kept", ScalarValue::str("yes"));
    document->put(metadata, "number", ScalarValue::integer(1));

    // A missing start reads as the current time, so the expected value is a range: from just
    // before the read, less one millisecond of slack, to just after it.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const TimeRecord read = AutomergeTimeRecord(document, map, id).asTimeRecord();
    EXPECT_GE(read.startTime(), before.addMSecs(-1));
    EXPECT_LE(read.startTime(), QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(read.endTime());
    EXPECT_FALSE(read.tagId());
    EXPECT_FALSE(read.comment());
    EXPECT_TRUE(read.images().isEmpty());
    // Metadata is filtered entry by entry: the string entry is kept and the integer one dropped,
    // without giving up the whole map.
    EXPECT_EQ(read.metadata(), (TimeRecord::Metadata{{"kept", "yes"}}));

    // The tag is tried with both kinds of bad value: text that is no UUID above, and here a scalar
    // that is not text.
    document->put(map, "tagId", ScalarValue::integer(3));
    EXPECT_FALSE(AutomergeTimeRecord(document, map, id).tagId());
    // Putting an object under the same key replaces the plain string. Within a real list only the
    // elements that are not strings are skipped, so the items at 0 and 2 remain in their order.
    const automerge::ObjId images = document->putObject(map, "images", ObjType::List);
    document->insert(images, 0, ScalarValue::str("x.jpg"));
    document->insert(images, 1, ScalarValue::integer(7));
    document->insert(images, 2, ScalarValue::str("y.jpg"));
    EXPECT_EQ(AutomergeTimeRecord(document, map, id).images(), (QStringList{"x.jpg", "y.jpg"}));
}

TEST(AutomergeTimeRecordTest, ImagesAreAlwaysANewList) {
    const SharedDocument document = AutomergeDocument::create();
    const TimeRecord value = record(std::nullopt, std::nullopt, std::nullopt, {"a.jpg", "b.jpg"});
    const AutomergeTimeRecord view = AutomergeTimeRecord::create(document, ROOT, value);
    const automerge::ObjId first = mapAt(document, view.objectId(), "images");
    // The value is unchanged, yet update puts a fresh list object under the key. An object id of
    // the images list must therefore not be kept across updates, in contrast to that of the
    // metadata map.
    view.update(value);
    EXPECT_NE(mapAt(document, view.objectId(), "images"), first);
    EXPECT_EQ(view.images(), (QStringList{"a.jpg", "b.jpg"}));
}

TEST(AutomergeTagTest, CreateUpdateAndDefaults) {
    const SharedDocument document = AutomergeDocument::create();
    const QUuid id = QUuid::createUuid();
    Tag tag(id, "Work", "#AABBCC", utc(2024, 1, 2, 3, 4), false);
    const AutomergeTag view = AutomergeTag::create(document, ROOT, tag);
    EXPECT_EQ(view.asTag(), tag);
    // The flag must be stored as a true boolean even when false, and not left out.
    EXPECT_EQ(document->get(view.objectId(), "isArchived")->scalar().kind(), automerge::ScalarKind::Boolean);

    // The new value carries a creation date in 2030, but update keeps the 2024 one: name, colour
    // and archive flag change, the creation date is fixed by create.
    Tag renamed(id, "Play", "#000000", utc(2030, 1, 1, 0, 0), true);
    view.update(renamed);
    EXPECT_EQ(view.asTag(), Tag(id, "Play", "#000000", utc(2024, 1, 2, 3, 4), true));

    // A map without a single field stands for a damaged or foreign entry. Each getter then answers
    // with its own default, and the creation date with the current time.
    const automerge::ObjId bare = document->putObject(ROOT, "bare", ObjType::Map);
    const AutomergeTag empty(document, bare, id);
    EXPECT_EQ(empty.name(), "");
    EXPECT_EQ(empty.color(), "#808080");
    EXPECT_FALSE(empty.isArchived());
    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_GE(empty.createdAt(), before.addMSecs(-1));
}

TEST(AutomergeDocumentTest, LoadFailuresAreDescribed) {
    try {
        AutomergeDocument::load(QByteArray());
        // FAIL records the failure and returns without throwing, so the catch below cannot swallow
        // it. An exception of another type would leave the test and fail it as well.
        FAIL() << "empty data loaded";
    } catch (const AutomergeError& error) {
        EXPECT_EQ(error.kind(), AutomergeError::Kind::deserializationFailed);
        EXPECT_STREQ(error.what(), "Deserialization failed: the file is empty");
    }
    QByteArray garbage(300, '\0');
    // The fixed seed makes the 300 bytes the same in each run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (char& c : garbage)
        c = char(generator.bounded(256));
    try {
        AutomergeDocument::load(garbage);
        FAIL() << "random bytes loaded";
    } catch (const AutomergeError& error) {
        // The engine chooses the wording for bytes it cannot parse, so only the prefix is fixed,
        // and the size check demands that some reason follows it.
        EXPECT_TRUE(error.errorDescription().startsWith("Deserialization failed: ")) << error.what();
        EXPECT_GT(error.errorDescription().size(), QString("Deserialization failed: ").size());
    }
}

// Root keys are read straight from the engine's bytes; they must name the same records the UUID text
// rule names.
TEST(AutomergeKeysTest, IdentifierFromKeyFollowsTheUuidTextRule) {
    const std::string canonical = keyOf(QUuid("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"));
    EXPECT_EQ(canonical, "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    // The near misses vary length, hyphen positions and characters: one is 35 characters long, one
    // 37, and one has 36 with a hyphen moved to the end. The literal with the two-byte character
    // is split because a hex escape takes in the hex digits after it and would swallow the F.
    const std::string cases[] = {
        canonical,
        "3f2504e0-4f89-11d3-9a0c-0305e82c3301",
        "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}",
        "3F2504E0-4F89-11D3-9A0C-0305E82C330",
        "3F2504E0-4F89-11D3-9A0C-0305E82C33012",
        "3F2504E04F89-11D3-9A0C-0305E82C3301-",
        "3G2504E0-4F89-11D3-9A0C-0305E82C3301",
        "3F2504E0 4F89-11D3-9A0C-0305E82C3301",
        "\xC3\xA9"
        "F2504E0-4F89-11D3-9A0C-0305E82C33",
        "00000000-0000-0000-0000-000000000000",
        "name",
        "",
    };
    // Both parsers are run on the same text, so they must agree on rejections too. The check after
    // the loop pins one real result, since two parsers that rejected everything would also agree.
    for (const std::string& key : cases)
        EXPECT_EQ(identifierFromKey(key), UuidText::parse(QString::fromStdString(key))) << key;
    EXPECT_EQ(identifierFromKey(canonical), QUuid("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"));
}

TEST(AutomergeErrorTest, Descriptions) {
    // The factories that take an exception put its what() text after their own prefix; the others
    // take the detail as text.
    const std::runtime_error inner("boom");
    EXPECT_STREQ(AutomergeError::documentCorrupted("x").what(), "Document corrupted: x");
    EXPECT_STREQ(AutomergeError::objectNotFound("k").what(), "Object not found: k");
    EXPECT_STREQ(AutomergeError::deserializationFailed(inner).what(), "Deserialization failed: boom");
    EXPECT_STREQ(AutomergeError::mergeFailed(inner).what(), "Merge failed: boom");
    EXPECT_STREQ(AutomergeError::migrationFailed("m").what(), "Migration failed: m");
}

} // namespace
} // namespace quorva

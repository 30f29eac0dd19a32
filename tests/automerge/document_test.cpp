// The document model through the public API: reads, writes, the reference's no-op rules,
// merging, counters, kept unknown values, and the actor a loaded document writes with.

#include "automerge/document.h"
#include "automerge/worker_threads.h"
#include "script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace automerge::test {
namespace {

// 32 hex digits make the 16 bytes of an actor. Their order matters: kB is greater than kA, so
// where two operations have the same counter, kB's wins. Several expected results below depend on
// it.
const ActorId kA = ActorId::fromHex("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const ActorId kB = ActorId::fromHex("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// Gives a missing value a text of its own, so a comparison fails with a readable message instead
// of reading an empty optional.
std::string str(const std::optional<Value>& v) {
    return v ? v->scalar().asStr() : "<none>";
}

TEST(Document, NewDocumentSavesAsTheReferenceEmptyDocument) {
    Document doc(kA);
    // Compared byte for byte with a stored file, so a change to the header or the column layout
    // shows up here even without any content.
    EXPECT_EQ(doc.save(), readFixture("empty.automerge"));
    EXPECT_TRUE(doc.heads().empty());
    EXPECT_EQ(doc.keys(ROOT).size(), 0u);
}

TEST(Document, FreshDocumentsGetActorsOfTheirOwn) {
    std::set<std::vector<std::uint8_t>> actors;
    for (int i = 0; i < 64; ++i) {
        // The Document is a temporary that is gone after this statement, so its actor's bytes are
        // copied.
        const std::vector<std::uint8_t> bytes = Document().actor().bytes();
        EXPECT_EQ(bytes.size(), 16u);
        actors.insert(bytes);
    }
    // The set drops duplicates, so a size of 64 means that no two actors were equal.
    EXPECT_EQ(actors.size(), 64u);
}

TEST(Document, MapKeysComeInUtf8ByteOrder) {
    Document doc(kA);
    for (const char* key : {"\xF0\x9F\x98\x80 emoji", "\xEF\xAC\x81 ligature", "b", "B", "a", "\xC3\xA9"})
        doc.put(ROOT, key, ScalarValue::str(key));
    // Bytes compare as unsigned: 0x42, 0x61, 0x62, 0xC3, 0xEF, 0xF0. Signed bytes would put the
    // last three first, and UTF-16 order would put the emoji, a surrogate pair starting with
    // 0xD83D, before the ligature U+FB01.
    std::vector<std::string> expected = {
        "B", "a", "b", "\xC3\xA9", "\xEF\xAC\x81 ligature", "\xF0\x9F\x98\x80 emoji"};
    EXPECT_EQ(doc.keys(ROOT), expected);
    EXPECT_EQ(doc.length(ROOT), expected.size());
    auto entries = doc.entries(ROOT);
    ASSERT_EQ(entries.size(), expected.size());
    EXPECT_EQ(entries[0].second.scalar().asStr(), "B");
}

TEST(Document, EditsThatChangeNothingRecordNoOperation) {
    Document doc(kA);
    doc.put(ROOT, "name", ScalarValue::str("Work"));
    ASSERT_TRUE(doc.commit(1));
    auto heads = doc.heads();

    // Neither call may leave an operation behind: there is no value to delete, and the value put
    // is the one already there.
    doc.remove(ROOT, "missing");
    doc.put(ROOT, "name", ScalarValue::str("Work"));
    EXPECT_FALSE(doc.hasPendingChanges());
    // With nothing pending no change is made, not even an empty one, so the heads stay as they
    // were.
    EXPECT_EQ(doc.commit(2), std::nullopt);
    EXPECT_EQ(doc.heads(), heads);

    // Same text but another kind is a change.
    doc.put(ROOT, "name", ScalarValue::timestamp(5));
    EXPECT_TRUE(doc.commit(3));
}

TEST(Document, ConcurrentWritesKeepEveryValueAndPickTheSameWinner) {
    Document a(kA);
    a.put(ROOT, "k", ScalarValue::str("base"));
    a.commit(1);
    Document b(kB);
    // b must have the base value before both sides write. The base is operation 1, so each write
    // becomes operation 2 of its own actor and replaces the same base, with neither having seen
    // the other.
    b.merge(a);
    a.put(ROOT, "k", ScalarValue::str("from a"));
    b.put(ROOT, "k", ScalarValue::str("from b"));
    // Both sides commit before merging, because merge() refuses a document with pending edits.
    a.commit(2);
    b.commit(2);
    a.merge(b);
    b.merge(a);
    // Same counter: the greater actor wins, on both sides.
    EXPECT_EQ(str(a.get(ROOT, "k")), "from b");
    EXPECT_EQ(str(b.get(ROOT, "k")), "from b");
    // Conflicting values come in ascending order of operation id, so the winner is last and "from
    // a" is first.
    auto all = a.getAll(ROOT, "k");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].scalar().asStr(), "from a");
    EXPECT_EQ(a.heads(), b.heads());
    // Neither of the two changes depends on the other, and merging adds no change to join them, so
    // both stay heads.
    EXPECT_EQ(a.heads().size(), 2u);

    // Putting the winner's value again resolves the conflict by deleting the loser.
    a.put(ROOT, "k", ScalarValue::str("from b"));
    a.commit(3);
    // The put replaces both conflicting operations, so one value is left although the visible text
    // did not change.
    EXPECT_EQ(a.getAll(ROOT, "k").size(), 1u);
    EXPECT_EQ(str(a.get(ROOT, "k")), "from b");
}

TEST(Document, MergeIsIdempotentAndCreatesNoChange) {
    Document a(kA);
    a.put(ROOT, "x", ScalarValue::boolean(true));
    a.commit(1);
    Document b(kB);
    b.merge(a);
    auto once = b.save();
    b.merge(a);
    // Merging a document into itself must be harmless too.
    b.merge(b);
    EXPECT_EQ(b.save(), once);
    EXPECT_EQ(b.changes().size(), 1u);
    // b has made no change of its own, so its differing actor must leave no trace in the saved
    // bytes.
    EXPECT_EQ(b.save(), a.save());
}

// A change that joins many branches depends on all of them, through save, load and merge;
// an edit among a loaded object's ops lands in place.
TEST(Document, ManyBranchesJoinInOneChangeThatSurvivesSaveAndLoad) {
    // Three keys, so that "m" lies between others in the root's sorted order and the branch keys
    // "b0" to "b4" fall between "a" and "m".
    Document base(kA);
    base.put(ROOT, "a", ScalarValue::uint(1));
    base.put(ROOT, "m", ScalarValue::uint(1));
    base.put(ROOT, "z", ScalarValue::uint(1));
    base.commit(1);
    std::vector<Document> branches;
    for (int i = 0; i < 5; ++i) {
        // 31 ones and a last digit from 1 to 5 give five different actors. Each branch starts from
        // the same saved base, so none of them depends on another.
        Document d = Document::load(base.save(), ActorId::fromHex(std::string(31, '1') + char('1' + i)));
        d.put(ROOT, "b" + std::to_string(i), ScalarValue::uint(static_cast<std::uint64_t>(i)));
        d.commit(2);
        branches.push_back(std::move(d));
    }
    // Loaded, not copied from base, so that the edit of "m" below meets operations that came from
    // a file.
    Document joined = Document::load(base.save(), kB);
    for (const Document& d : branches)
        joined.merge(d);
    joined.put(ROOT, "m", ScalarValue::uint(2)); // among the loaded ops of the root
    joined.commit(3);
    // One dependency for each branch head. The base change is not listed, since the branches
    // already depend on it.
    ASSERT_EQ(joined.changes().back().deps.size(), 5u);

    Document reloaded = Document::load(joined.save());
    // Pairs each hash with its dependencies, in order, so a lost or reordered link is caught as
    // well as a changed hash.
    auto summary = [](const Document& d) {
        std::vector<std::pair<ChangeHash, std::vector<ChangeHash>>> out;
        for (const ChangeInfo& c : d.changes())
            out.emplace_back(c.hash, c.deps);
        return out;
    };
    EXPECT_EQ(summary(reloaded), summary(joined));
    EXPECT_EQ(reloaded.heads(), joined.heads());
    EXPECT_EQ(reloaded.save(), joined.save());
    EXPECT_EQ(reloaded.get(ROOT, "m")->scalar().asUint(), 2u);
    Document other(kA);
    // A merge into an empty document has to carry all the changes and keep the five dependencies
    // of the last one.
    other.merge(reloaded);
    EXPECT_EQ(other.heads(), joined.heads());
    EXPECT_EQ(other.changes().back().deps, joined.changes().back().deps);
}

// A delete covers the operations its author had seen. a's delete removes "old" but knows nothing
// of "new", while b's put replaces "old" as well, so exactly one value is left.
TEST(Document, ConcurrentDeleteAndPutKeepThePut) {
    Document a(kA);
    a.put(ROOT, "comment", ScalarValue::str("old"));
    a.commit(1);
    Document b(kB);
    b.merge(a);
    a.remove(ROOT, "comment");
    b.put(ROOT, "comment", ScalarValue::str("new"));
    a.commit(2);
    b.commit(2);
    a.merge(b);
    EXPECT_EQ(str(a.get(ROOT, "comment")), "new");
    EXPECT_EQ(a.getAll(ROOT, "comment").size(), 1u);
}

TEST(Document, NestedObjectsAndLists) {
    Document doc(kA);
    ObjId rec = doc.putObject(ROOT, "rec", ObjType::Map);
    ObjId images = doc.putObject(rec, "images", ObjType::List);
    // The list goes b; a, b; a, b, c; then a, b, c and the map. Index 2 equals the length when c
    // is inserted, which appends. Writing index 1 turns b into B, and removing index 2 takes out
    // c, leaving a, B and the map.
    doc.insert(images, 0, ScalarValue::str("b.png"));
    doc.insert(images, 0, ScalarValue::str("a.png"));
    doc.insert(images, 2, ScalarValue::str("c.png"));
    ObjId inner = doc.insertObject(images, 3, ObjType::Map);
    doc.put(inner, "deep", ScalarValue::integer(-3));
    doc.put(images, 1, ScalarValue::str("B.png"));
    doc.remove(images, 2);
    doc.commit(10);

    Document loaded = Document::load(doc.save());
    // The objects are found again through the loaded document, which shows that the links from
    // parent to child were saved too.
    auto recValue = loaded.get(ROOT, "rec");
    ASSERT_TRUE(recValue && recValue->isObject());
    EXPECT_EQ(recValue->objType(), ObjType::Map);
    ObjId list = loaded.get(recValue->objId(), "images")->objId();
    EXPECT_EQ(loaded.objectType(list), ObjType::List);
    ASSERT_EQ(loaded.length(list), 3u);
    EXPECT_EQ(str(loaded.get(list, 0)), "a.png");
    EXPECT_EQ(str(loaded.get(list, 1)), "B.png");
    EXPECT_EQ(loaded.get(loaded.get(list, 2)->objId(), "deep")->scalar().asInt(), -3);
    // Reading past the end gives no value, where insert and remove throw.
    EXPECT_EQ(loaded.get(list, 3), std::nullopt);
    EXPECT_EQ(loaded.save(), doc.save());
}

TEST(Document, CountersAddUpTheirIncrements) {
    Document doc(kA);
    doc.put(ROOT, "n", ScalarValue::counter(10));
    doc.increment(ROOT, "n", 5);
    doc.increment(ROOT, "n", -2);
    // 10 + 5 - 2 = 13, added up before the edits are even committed.
    EXPECT_EQ(doc.get(ROOT, "n")->scalar().asCounter(), 13);
    doc.commit(1);
    Document loaded = Document::load(doc.save());
    EXPECT_EQ(loaded.get(ROOT, "n")->scalar().asCounter(), 13);
    // The increments are operations of their own but must not show as further values of the key.
    EXPECT_EQ(loaded.getAll(ROOT, "n").size(), 1u);
    doc.put(ROOT, "s", ScalarValue::str("x"));
    EXPECT_THROW(doc.increment(ROOT, "s", 1), Error);
}

TEST(Document, EveryScalarKindSurvivesSaveAndLoad) {
    Document doc(kA);
    // Chosen for the edges: the largest unsigned value, an integer below the 32-bit range, a
    // string with a two-byte character, bytes that include 0, a negative timestamp, and a type
    // code without a kind of its own, whose bytes must be kept as they are.
    const std::vector<std::pair<std::string, ScalarValue>> values = {
        {"null", ScalarValue::null()},
        {"true", ScalarValue::boolean(true)},
        {"uint", ScalarValue::uint(~std::uint64_t{0})},
        {"int", ScalarValue::integer(-1099511627779)},
        {"f64", ScalarValue::f64(-0.5)},
        {"str", ScalarValue::str("h\xC3\xA9llo")},
        {"bytes", ScalarValue::bytes({0, 255, 16})},
        {"ts", ScalarValue::timestamp(-1234)},
        {"unknown", ScalarValue::unknown(12, {1, 2, 3})},
    };
    for (const auto& [key, value] : values)
        doc.put(ROOT, key, value);
    auto hash = doc.commit(1700000000, "all kinds");
    Document loaded = Document::load(doc.save());
    for (const auto& [key, value] : values)
        EXPECT_EQ(loaded.get(ROOT, key)->scalar(), value) << key;
    ASSERT_EQ(loaded.changes().size(), 1u);
    // The hash depends on the encoded change, so equality shows that the operations, time and
    // message came back exactly.
    EXPECT_EQ(loaded.changes()[0].hash, *hash);
    EXPECT_EQ(loaded.changes()[0].message, "all kinds");
}

TEST(Document, ForeignTextCountersAndUnknownKindsSurviveOurEdits) {
    Document doc = Document::load(readFixture("all-kinds.automerge"));
    doc.put(ROOT, "added", ScalarValue::str("by us"));
    doc.increment(ROOT, "counter", 1);
    ASSERT_TRUE(doc.commit(1767230000));
    Document again = Document::load(doc.save());
    ObjId text = again.get(ROOT, "text")->objId();
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // \x80 escape.
    EXPECT_EQ(again.text(text), "aN\xF0\x9F\x98\x80"
                                "c");
    // Our increment of 1 is added to what the file's counter already held.
    EXPECT_EQ(again.get(ROOT, "counter")->scalar().asCounter(), 14);
    EXPECT_EQ(again.get(ROOT, "added")->scalar().asStr(), "by us");
    // Our commit adds exactly one change to those of the file.
    EXPECT_EQ(again.changes().size(), 3u);
}

// Made by the reference: a text with two marks (bold, link), a splice, and a counter.
TEST(Document, ForeignMarksSurviveOurEdits) {
    auto original = tool::readFile(std::string(QUORVA_TEST_DATA_DIR) + "/marks.automerge");
    Document doc = Document::load(original);
    ObjId text = doc.get(ROOT, "text")->objId();
    EXPECT_EQ(doc.text(text), "hello_world");
    // Compared with the columns inflated, so that the test is about their content and does not
    // depend on how each side compressed it.
    EXPECT_EQ(inflateDocument(doc.save()), inflateDocument(original));
    doc.put(ROOT, "added", ScalarValue::str("by us"));
    doc.commit(2000);
    Document again = Document::load(doc.save());
    EXPECT_EQ(again.text(again.get(ROOT, "text")->objId()), "hello_world");
    EXPECT_EQ(again.get(ROOT, "n")->scalar().asCounter(), 8);
    EXPECT_EQ(again.heads(), doc.heads());
}

// Loading recomputes every change hash from the ops, many changes at a time on several
// threads: enough changes from two authors for several rounds of that, with deletes (which
// only successor lists remember) and objects that never got an op.
TEST(Document, LongHistoryOfTwoAuthorsLoadsWithTheSameHashes) {
    Document a(kA);
    Document b(kB);
    for (int i = 0; i < 9000; ++i) {
        // Every third step belongs to b, the others to a.
        Document& d = i % 3 == 0 ? b : a;
        // The 700 keys come round again, so later steps overwrite or delete earlier values.
        // Between merges both authors can reach the same key: "k0" is written by b at step 0 and
        // by a at step 700, which makes a conflict.
        const std::string key = "k" + std::to_string(i % 700);
        if (i % 5 == 4) {
            d.remove(ROOT, key);
        } else if (i % 11 == 0) {
            ObjId record = d.putObject(ROOT, key, ObjType::Map);
            // This list stays empty: no operation ever names it as its object, yet it has to
            // survive loading.
            d.putObject(record, "empty", ObjType::List);
            d.put(record, "n", ScalarValue::uint(static_cast<std::uint64_t>(i)));
        } else {
            d.put(ROOT, key, ScalarValue::uint(static_cast<std::uint64_t>(i)));
        }
        // One change per step, except where a delete found no value and there is nothing to
        // commit.
        d.commit(i);
        // Merging now and then, not after each step, gives the history stretches of concurrent
        // changes that join again.
        if (i % 1000 == 999) {
            a.merge(b);
            b.merge(a);
        }
    }
    a.merge(b);
    auto summary = [](const Document& d) {
        std::vector<std::pair<ChangeHash, std::vector<ChangeHash>>> out;
        for (const ChangeInfo& c : d.changes())
            out.emplace_back(c.hash, c.deps);
        return out;
    };
    Document reloaded = Document::load(a.save());
    EXPECT_EQ(summary(reloaded), summary(a));
    EXPECT_EQ(reloaded.heads(), a.heads());
    EXPECT_EQ(reloaded.save(), a.save());
}

// A month of thousands of records is loaded on several threads at once (the op rows beside the
// change rows, the changes encoded a window ahead of their hashing): the same hashes, content
// and saved bytes as the document that was saved.
TEST(Document, LargeDocumentLoadsOnSeveralThreadsWithTheSameHashes) {
    Document a(kA);
    Document b(kB);
    for (int i = 0; i < 12000; ++i) {
        Document& d = i % 4 == 0 ? b : a;
        // Past step 5000 the keys repeat, so a new map replaces the record made earlier: "r0" is
        // made at steps 0, 5000 and 10000.
        ObjId record = d.putObject(ROOT, "r" + std::to_string(i % 5000), ObjType::Map);
        d.put(record, "start", ScalarValue::timestamp(i));
        if (i % 3 == 0)
            d.put(record, "comment", ScalarValue::str("record " + std::to_string(i)));
        d.commit(i);
        if (i % 2500 == 2499) {
            a.merge(b);
            b.merge(a);
        }
    }
    // The last merge in the loop is at step 9999, so b's later changes reach a here.
    a.merge(b);
    const auto saved = a.save();
    Document reloaded = Document::load(saved);
    const std::vector<ChangeInfo> expected = a.changes();
    const std::vector<ChangeInfo> loaded = reloaded.changes();
    // Has to stop on a mismatch, because the loop below indexes both lists by the same count.
    ASSERT_EQ(loaded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(loaded[i].hash, expected[i].hash) << i;
        // The number of a change's first operation is checked on its own, since later operations
        // refer to earlier ones by number.
        EXPECT_EQ(loaded[i].startOp, expected[i].startOp) << i;
    }
    EXPECT_EQ(reloaded.heads(), a.heads());
    EXPECT_EQ(reloaded.keys(ROOT), a.keys(ROOT));
    EXPECT_EQ(reloaded.save(), saved);
}

TEST(Document, LoadedDocumentsWriteWithAFreshActor) {
    Document doc = Document::load(readFixture("tags.automerge"));
    Document other = Document::load(readFixture("tags.automerge"));
    EXPECT_NE(doc.actor(), other.actor());
    // The new actor must not be one from the history: operation ids are a counter and an actor, so
    // two copies writing under one actor could give different operations the same id.
    for (const auto& c : doc.changes())
        EXPECT_NE(c.actor, doc.actor());
    EXPECT_EQ(doc.actor().bytes().size(), 16u);
    doc.put(ROOT, "new", ScalarValue::boolean(false));
    doc.commit(5);
    auto mine = doc.changes().back();
    EXPECT_EQ(mine.actor, doc.actor());
    // Sequence numbers count per actor, so the first change of a fresh actor is number 1 however
    // long the loaded history is.
    EXPECT_EQ(mine.seq, 1u);
}

TEST(Document, SaveLeavesOutPendingEdits) {
    Document doc(kA);
    doc.put(ROOT, "a", ScalarValue::str("1"));
    doc.commit(1);
    auto committed = doc.save();
    doc.put(ROOT, "a", ScalarValue::str("2"));
    doc.put(ROOT, "b", ScalarValue::str("3"));
    // Saving neither commits nor includes the pending edits, so the bytes equal those of the last
    // commit.
    EXPECT_EQ(doc.save(), committed);
    // Refused because edits are pending, even though the other document is empty and has nothing
    // to bring.
    EXPECT_THROW(doc.merge(Document(kB)), Error);
    doc.commit(2);
    EXPECT_NE(doc.save(), committed);
    EXPECT_EQ(str(Document::load(doc.save()).get(ROOT, "a")), "2");
}

TEST(Document, MisuseFailsWithADescription) {
    Document doc(kA);
    ObjId list = doc.putObject(ROOT, "list", ObjType::List);
    // An id that no operation here has made, of an actor that never wrote to this document.
    ObjId missing(OpId{99, kB});
    // Returns the error's text, or "<no error>" when the call succeeds, so that a missing error
    // shows up as a plain mismatch.
    auto message = [](auto f) {
        try {
            f();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("<no error>");
    };
    EXPECT_EQ(message([&] { doc.get(missing, "k"); }), "object not found: 99@" + kB.hex());
    EXPECT_EQ(message([&] { doc.put(list, "k", ScalarValue::null()); }), "not a map: " + list.toString());
    EXPECT_EQ(message([&] { doc.insert(ROOT, 0, ScalarValue::null()); }), "not a list or text: _root");
    // Insert accepts an index up to the length, so on an empty list 1 is the first bad one. Remove
    // needs an element to be there, so below even 0 is refused.
    EXPECT_EQ(message([&] { doc.insert(list, 1, ScalarValue::null()); }), "index 1 out of range (length 0)");
    EXPECT_EQ(message([&] { doc.remove(list, 0); }), "index 0 out of range (length 0)");
    EXPECT_EQ(message([&] { doc.put(ROOT, "k", ScalarValue::str("\xff")); }), "string is not valid UTF-8");
    EXPECT_EQ(message([&] { Document::load(std::vector<std::uint8_t>{}); }), "the file is empty");
}

TEST(Document, ConcurrentListInsertsInterleaveTheSameEverywhere) {
    Document a(kA);
    ObjId list = a.putObject(ROOT, "l", ObjType::List);
    a.insert(list, 0, ScalarValue::str("x"));
    a.commit(1);
    Document b(kB);
    b.merge(a);
    // Both sides insert at the front and after "x" without seeing each other. The two front
    // inserts have the same counter, as have the two at the end, and the greater actor's goes
    // first in each pair: b0 before a0, b2 before a2.
    a.insert(list, 0, ScalarValue::str("a0"));
    a.insert(list, 2, ScalarValue::str("a2"));
    b.insert(list, 0, ScalarValue::str("b0"));
    b.insert(list, 2, ScalarValue::str("b2"));
    a.commit(2);
    b.commit(2);
    a.merge(b);
    b.merge(a);
    // The list's id is the operation that made it, so the id taken from a finds the same list in
    // b.
    auto texts = [&](const Document& d) {
        std::vector<std::string> out;
        for (const Value& v : d.items(list))
            out.push_back(v.scalar().asStr());
        return out;
    };
    EXPECT_EQ(texts(a), texts(b));
    EXPECT_EQ(texts(a), (std::vector<std::string>{"b0", "a0", "x", "b2", "a2"}));
    EXPECT_EQ(Document::load(a.save()).save(), a.save());
}

TEST(Document, SavesAfterEditsWriteWhatAFreshDocumentWrites) {
    // Saves keep their large columns' compressors for the next save: what they write must not
    // depend on that. Records enough for columns several snapshots long; edits at the start,
    // in the middle and at the end of the columns.
    Document doc(kA);
    constexpr int kRecords = 8000;
    for (int i = 0; i < kRecords; ++i) {
        // The remainder is taken before the sum. 7919 and 8000 share no factor, so the 8000 ids
        // are all different but do not come in key order: i = 1 gives 7919 and i = 2 gives 7838.
        std::string id = "3F2504E0-4F89-41D3-9A0C-" + std::to_string(100000000000 + i * 7919 % kRecords);
        ObjId record = doc.putObject(ROOT, id, ObjType::Map);
        // The product is an int and reaches 1,919,760,000 at the last record. Above 8948 records
        // it would overflow, so a larger kRecords needs a wider type here.
        doc.put(record, "startTime", ScalarValue::timestamp(1767225600000 + i * 240000));
        doc.put(record, "comment",
                ScalarValue::str("Record " + std::to_string(i) + ": coding with the team on the save path"));
    }
    doc.commit(1767225600);
    auto keys = doc.keys(ROOT);
    // Positions jump between the end, the start and the middle, so successive saves find their
    // first changed byte in very different places.
    const std::size_t edited[] = {keys.size() - 1, 0, keys.size() / 2, keys.size() - 2, 1};
    for (std::size_t n = 0; n < std::size(edited); ++n) {
        auto saved = doc.save();
        EXPECT_EQ(doc.save(), saved) << "unchanged, edit " << n;
        // The loaded document has none of the compressor state kept by doc's earlier saves, so its
        // bytes are what a fresh compression gives.
        EXPECT_EQ(Document::load(saved).save(), saved) << "edit " << n;
        ObjId record = doc.get(ROOT, keys[edited[n]])->objId();
        doc.put(record, "comment", ScalarValue::str("edited " + std::to_string(n)));
        doc.commit(1767225700 + static_cast<std::int64_t>(n));
    }
    // The loop saves before each edit, so the last edit is first saved here.
    auto saved = doc.save();
    EXPECT_EQ(Document::load(saved).save(), saved);
}

TEST(Document, SavesTheSameBytesWithoutWorkerThreads) {
    // Large enough to be saved on the worker threads when they are on.
    Document doc(kA);
    for (int i = 0; i < 3000; ++i) {
        ObjId record = doc.putObject(ROOT, "record-" + std::to_string(i), ObjType::Map);
        doc.put(record, "comment", ScalarValue::str("comment " + std::to_string(i)));
    }
    doc.commit(1767225600);
    // Loaded again before saving, so that both the loading and the saving run with the threads on,
    // and both with them off below.
    const std::vector<std::uint8_t> threaded = Document::load(doc.save()).save();
    setWorkerThreadsEnabled(false);
    const std::vector<std::uint8_t> alone = Document::load(doc.save()).save();
    // The switch is not part of a document, so it is turned on again for the tests that run later
    // in this process.
    setWorkerThreadsEnabled(true);
    EXPECT_EQ(alone, threaded);
}

} // namespace
} // namespace automerge::test

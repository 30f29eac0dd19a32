// Behaviour of the reference that the format description leaves out, found by running the
// same calls in both engines. Each script carries the reference's own commit hashes, which
// replayScript checks.

#include "automerge/document.h"
#include "script.h"

#include <gtest/gtest.h>

namespace automerge::test {
namespace {

Document replay(const char* json) {
    return tool::replayScript(tool::Json::parse(json));
}

std::string put(const char* doc, const char* key, const char* value) {
    return std::string(R"({"doc":")") + doc + R"(","op":"put","path":[],"key":")" + key +
           R"(","value":{"kind":"str","value":")" + value + R"("}})";
}

// A new change depends on the heads and on its author's previous change, even when a merged
// change already depends on that one.
TEST(ReferenceRules, CommitDependsOnTheAuthorsPreviousChange) {
    std::string script = R"({"savedDoc":"A","script":[
        {"op":"create","doc":"A","actor":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},)" +
                         put("A", "x", "1") + R"(,
        {"doc":"A","op":"commit","time":100,"resultHash":"0c13db08a50c22ebeaab8baf74e2cdecfd58206fe39a78c0d0809d403909c049"},
        {"op":"create","doc":"B","actor":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
        {"doc":"B","op":"merge","from":"A"},)" +
                         put("B", "y", "2") + R"(,
        {"doc":"B","op":"commit","time":200,"resultHash":"1d6a1c3192dc61590f6b4a57f2482211e4615c95112938679ee419a736897c4b"},
        {"doc":"A","op":"merge","from":"B"},)" +
                         put("A", "z", "3") + R"(,
        {"doc":"A","op":"commit","time":300,"resultHash":"91fdaf549d0dc6ca35fabeb59f55e03aae102b758ecd221d7dd43a8ed7a0cda9"}]})";
    Document doc = replay(script.c_str());
    EXPECT_EQ(doc.changes().back().deps.size(), 2u);
}

// An increment overwrites every visible value at the key, so a concurrent string disappears.
TEST(ReferenceRules, IncrementOverwritesConcurrentValues) {
    std::string script = R"({"savedDoc":"B","script":[
        {"op":"create","doc":"A","actor":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},)" +
                         put("A", "base", "b") + R"(,
        {"doc":"A","op":"commit","time":100,"resultHash":"282117550fc150caa681dd107d3c2ae30dcfe1440103bf4c7812c0b35ea8e443"},
        {"op":"create","doc":"B","actor":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
        {"doc":"B","op":"merge","from":"A"},)" +
                         put("A", "k", "x") + R"(,
        {"doc":"A","op":"commit","time":200,"resultHash":"54ee7456ea6fb867bc99cae88cf177112576b9faa873bead0e73f2413e2124b9"},
        {"doc":"B","op":"put","path":[],"key":"k","value":{"kind":"counter","value":5}},
        {"doc":"B","op":"commit","time":200,"resultHash":"952a077e640eeb513e9bf681e52e3389973fafeb7b10adb97fed597f7c36d161"},
        {"doc":"B","op":"merge","from":"A"},
        {"doc":"B","op":"increment","path":[],"key":"k","by":1},
        {"doc":"B","op":"commit","time":300,"resultHash":"17d87c305f3c6ba9a9896f5d4dbe6f87b918c96072e20a5118fb93c5e3b6ffe9"}]})";
    Document doc = replay(script.c_str());
    auto all = doc.getAll(ROOT, "k");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].scalar().asCounter(), 6);
}

// Merged changes are stored in the order the reference applies them: found depth-first from
// the other side's heads, reversed, then applied as they become ready.
TEST(ReferenceRules, MergedChangesKeepTheReferenceOrder) {
    std::string script = R"({"savedDoc":"C","script":[
        {"op":"create","doc":"A","actor":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"op":"create","doc":"B","actor":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
        {"op":"create","doc":"D","actor":"dddddddddddddddddddddddddddddddd"},
        {"op":"create","doc":"C","actor":"cccccccccccccccccccccccccccccccc"},)" +
                         put("D", "d0", "d0") + R"(,{"doc":"D","op":"commit","time":1},)" +
                         put("D", "d1", "d1") + R"(,{"doc":"D","op":"commit","time":2},)" +
                         put("D", "d2", "d2") + R"(,{"doc":"D","op":"commit","time":3},)" +
                         put("B", "b0", "b0") + R"(,{"doc":"B","op":"commit","time":1},)" +
                         put("A", "a0", "a0") + R"(,{"doc":"A","op":"commit","time":1},)" +
                         put("A", "a1", "a1") + R"(,
        {"doc":"A","op":"commit","time":2},
        {"doc":"D","op":"merge","from":"B"},
        {"doc":"D","op":"merge","from":"A"},
        {"doc":"C","op":"merge","from":"D"}]})";
    Document doc = replay(script.c_str());
    std::vector<std::string> order;
    for (const ChangeInfo& c : doc.changes())
        order.push_back(c.hash.hex().substr(0, 8));
    EXPECT_EQ(order, (std::vector<std::string>{"d86bc400", "c0aa60e4", "ec019cb1", "3e24ee87", "858b4dea",
                                               "3e66f111"}));
    // Loading keeps the order, so the saved bytes stay the same.
    EXPECT_EQ(Document::load(doc.save()).save(), doc.save());
}

// "" and no message hash the same, but a document keeps "" as a message.
TEST(ReferenceRules, EmptyCommitMessageIsKeptInTheDocument) {
    Document doc(ActorId::fromHex("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    doc.put(ROOT, "x", ScalarValue::str("1"));
    auto withEmpty = doc.commit(100, "");
    Document other(ActorId::fromHex("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    other.put(ROOT, "x", ScalarValue::str("1"));
    EXPECT_EQ(other.commit(100), withEmpty);
    Document loaded = Document::load(doc.save());
    EXPECT_EQ(loaded.changes()[0].message, std::optional<std::string>(""));
    EXPECT_EQ(Document::load(other.save()).changes()[0].message, std::nullopt);
    EXPECT_NE(doc.save(), other.save());
}

// A document with uncommitted edits gives only its committed changes to a merge.
TEST(ReferenceRules, MergeTakesOnlyCommittedChanges) {
    Document a(ActorId::fromHex("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    a.put(ROOT, "kept", ScalarValue::str("1"));
    a.commit(1);
    a.put(ROOT, "kept", ScalarValue::str("pending"));
    a.remove(ROOT, "kept");
    a.put(ROOT, "pending", ScalarValue::str("2"));
    Document b(ActorId::fromHex("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
    b.merge(a);
    EXPECT_EQ(b.get(ROOT, "kept")->scalar().asStr(), "1");
    EXPECT_FALSE(b.get(ROOT, "pending"));
    EXPECT_EQ(b.changeChunks(), a.changeChunks());
    EXPECT_EQ(Document::load(b.save()).heads(), b.heads());
}

} // namespace
} // namespace automerge::test

// Every reference fixture: loaded content, conflicts, heads and change hashes match its
// sidecar; unreadable ones fail with a description; replaying its script gives the same bytes.

#include "automerge/document.h"
#include "script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace automerge::test {
namespace {

using tool::Json;

// Supplies the suite's parameters, so adding a fixture means listing it in INDEX.json. Each entry
// must end in ".automerge": the suffix is cut by length and not checked, so "tags.automerge" (14
// characters less 10) gives "tags". The tests put the suffix back when they read the file.
std::vector<std::string> fixtureNames() {
    std::vector<std::string> out;
    auto bytes = readFixture("INDEX.json");
    Json index = Json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (const Json& f : index.at("fixtures").items()) {
        std::string name = f.asString();
        out.push_back(name.substr(0, name.size() - std::string(".automerge").size()));
    }
    return out;
}

// A value of any other type counts as not loadable; the type is tested first, so asBool() only
// sees a Bool.
bool isLoadable(const Json& sidecar) {
    const Json& l = sidecar.at("loadable");
    return l.type() == Json::Type::Bool && l.asBool();
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, LoadsWithTheReferenceContentHeadsAndChanges) {
    Json sidecar = readSidecar(GetParam());
    if (!isLoadable(sidecar))
        GTEST_SKIP() << "unreadable fixture";
    Document doc = Document::load(readFixture(GetParam() + ".automerge"));
    Json dump = tool::dumpDocument(doc);

    EXPECT_EQ(dump.at("heads").dump(), sidecar.at("heads").dump());
    // A sidecar holds either the whole expected root or, in its place, a key count with a few
    // sample entries.
    if (const Json* root = sidecar.find("root")) {
        EXPECT_EQ(dump.at("root").dump(), root->dump());
    } else {
        const auto& entries = dump.at("root").at("entries").items();
        EXPECT_EQ(entries.size(), sidecar.at("rootKeyCount").asUint());
        for (const Json& sample : sidecar.at("rootSample").items()) {
            auto it = std::find_if(entries.begin(), entries.end(), [&](const Json& e) {
                return e.at("key").asString() == sample.at("key").asString();
            });
            // Must be ASSERT, since the next line dereferences the iterator.
            ASSERT_NE(it, entries.end()) << sample.at("key").asString();
            EXPECT_EQ(it->dump(), sample.dump());
        }
    }

    // Keyed by hash, so the sidecar may list its changes in another order. Two changes with one
    // hash would collapse here and show up in the size check below.
    std::map<std::string, ChangeInfo> ours;
    for (const ChangeInfo& c : doc.changes())
        ours.emplace(c.hash.hex(), c);
    std::map<std::string, std::string> ourBytes;
    const auto& expected = sidecar.at("changes").items();
    ASSERT_EQ(ours.size(), expected.size());
    auto chunks = doc.changeChunks();
    auto infos = doc.changes();
    // Pairs the two lists by index: chunk i must hold the bytes of change i.
    for (std::size_t i = 0; i < infos.size(); ++i)
        ourBytes[infos[i].hash.hex()] = toHex(chunks[i]);
    for (const Json& e : expected) {
        std::string hash = e.at("hash").asString();
        ASSERT_TRUE(ours.count(hash)) << "missing change " << hash;
        const ChangeInfo& c = ours.at(hash);
        EXPECT_EQ(c.actor.hex(), e.at("actor").asString());
        EXPECT_EQ(c.seq, e.at("seq").asUint());
        EXPECT_EQ(c.startOp, e.at("startOp").asUint());
        EXPECT_EQ(c.time, e.at("time").asInt());
        EXPECT_EQ(c.message.value_or("<none>"),
                  e.at("message").isNull() ? "<none>" : e.at("message").asString());
        EXPECT_EQ(c.numOps, e.at("numOps").asUint());
        // Compared as lists, so the order of the dependencies counts too.
        std::vector<std::string> deps;
        for (const auto& d : c.deps)
            deps.push_back(d.hex());
        std::vector<std::string> expectedDeps;
        for (const Json& d : e.at("deps").items())
            expectedDeps.push_back(d.asString());
        EXPECT_EQ(deps, expectedDeps);
        if (const Json* bytes = e.find("bytesHex")) {
            EXPECT_EQ(ourBytes.at(hash), bytes->asString()) << "change " << hash;
        }
    }
}

TEST_P(Fixture, UnreadableFilesFailWithADescription) {
    Json sidecar = readSidecar(GetParam());
    if (isLoadable(sidecar))
        GTEST_SKIP() << "readable fixture";
    // The messages are compared in full, so rewording an error in the loader means changing it
    // here. A new unreadable fixture needs its own entry, or the ASSERT below fails.
    static const std::map<std::string, std::string> expected = {
        {"corrupt-checksum", "bad checksum"},          {"corrupt-truncated", "not enough data"},
        {"corrupt-garbage", "Invalid magic bytes"},    {"corrupt-heads", "mismatching heads"},
        {"corrupt-deflate", "corrupt deflate stream"}, {"corrupt-empty", "the file is empty"},
        {"corrupt-trailing", "not enough data"},
    };
    ASSERT_TRUE(expected.count(GetParam())) << "no expected error for " << GetParam();
    // Only automerge::Error is caught; an exception of another type leaves the body and gtest
    // reports it as a failure.
    try {
        Document::load(readFixture(GetParam() + ".automerge"));
        FAIL() << "loaded an unreadable file";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), expected.at(GetParam()));
    }
}

TEST_P(Fixture, ReplayedScriptSavesTheReferenceBytes) {
    Json sidecar = readSidecar(GetParam());
    // The field may be missing or null, and both skip the test; the pointer is tested before
    // isNull() is called through it.
    const Json* saved = sidecar.find("savedDoc");
    if (!sidecar.find("script") || !saved || saved->isNull())
        GTEST_SKIP() << "no replayable script";
    Document doc = tool::replayScript(sidecar); // checks every commit's hash
    auto reference = readFixture(GetParam() + ".automerge");
    // The uncompressed form of "large" is compared with a file of its own, the others with their
    // inflated reference.
    auto uncompressed =
        GetParam() == "large" ? readFixture("large-nocompress.automerge") : inflateDocument(reference);

    EXPECT_EQ(toHex(doc.saveNoCompress()), toHex(uncompressed));
    auto save = doc.save();
    // DEFLATE output can differ between encoders, so a compressed save is compared after
    // inflating, plus whether it has compressed columns at all. Only a reference without
    // compressed columns is compared byte for byte.
    EXPECT_EQ(hasCompressedColumns(save), hasCompressedColumns(reference));
    EXPECT_EQ(toHex(inflateDocument(save)), toHex(uncompressed));
    if (!hasCompressedColumns(reference)) {
        EXPECT_EQ(toHex(save), toHex(reference));
    }
}

TEST_P(Fixture, OurSaveOfALoadedFileIsTheReferenceSave) {
    Json sidecar = readSidecar(GetParam());
    if (!isLoadable(sidecar))
        GTEST_SKIP() << "unreadable fixture";
    Document doc = Document::load(readFixture(GetParam() + ".automerge"));
    // Files made of several chunks are saved as one document chunk, like the resaved fixture.
    std::string expectedFile = GetParam() == "incremental" || GetParam() == "changes-only"
                                   ? "incremental-resaved.automerge"
                                   : GetParam() + ".automerge";
    // Inflated because saveNoCompress() is what it is compared with.
    auto expected = inflateDocument(readFixture(expectedFile));
    EXPECT_EQ(toHex(doc.saveNoCompress()), toHex(expected));
}

// gtest allows only letters, digits and underscores in these names, so "corrupt-empty" becomes
// "corrupt_empty". Two fixtures that differ only in '-' and '_' would clash.
INSTANTIATE_TEST_SUITE_P(Reference, Fixture, ::testing::ValuesIn(fixtureNames()), [](const auto& info) {
    std::string n = info.param;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

} // namespace
} // namespace automerge::test

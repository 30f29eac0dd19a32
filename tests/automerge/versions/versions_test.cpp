// Files saved by older and newer versions of the reference: each loads with the content the
// pinned reference reads, or, where the reference refuses a file its own writer reads back,
// with the writer's content; files the reference refuses for damage are refused here too.

#include "automerge/document.h"
#include "script.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

namespace automerge::test {
namespace {

using tool::Json;

std::string pathOf(const std::string& name) {
    return std::string(QUORVA_VERSIONS_DIR) + "/" + name;
}

Json readJson(const std::string& name) {
    auto bytes = tool::readFile(pathOf(name));
    return Json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::string> fileNames() {
    std::vector<std::string> out;
    Json index = readJson("INDEX.json");
    for (const Json& f : index.at("files").items()) {
        const std::string& name = f.asString();
        out.push_back(name.substr(0, name.size() - std::string(".automerge").size()));
    }
    return out;
}

bool loadable(const Json& reading) {
    return reading.at("loadable").asBool();
}

// Files that must not load, with the start of the error. The reference loads the mark file
// made of change chunks, but then saves a document that it refuses itself; refusing the
// changes keeps such a document from being written at all.
const std::map<std::string, std::string> kRefused = {
    {"crafted-mark-end-before-begin", "invalid mark operation order"},
    {"crafted-mark-end-before-begin-document", "invalid mark operation order"},
    {"crafted-object-id-beyond-32-bits", "operation counter beyond 32 bits"},
    {"crafted-object-id-beyond-32-bits-document", "operation counter beyond 32 bits"},
};

class VersionFile : public ::testing::TestWithParam<std::string> {};

TEST_P(VersionFile, ReadsAsTheReferenceDoes) {
    const std::string& name = GetParam();
    Json sidecar = readJson(name + ".json");
    auto bytes = tool::readFile(pathOf(name + ".automerge"));
    if (auto refused = kRefused.find(name); refused != kRefused.end()) {
        try {
            Document::load(bytes);
            FAIL() << "loaded a file the reference cannot keep";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(refused->second, 0), 0u) << e.what();
        }
        return;
    }
    // Where the reference refuses a file that the version that wrote it reads back, the
    // writer's reading is the one that holds.
    const Json& expected =
        loadable(sidecar.at("readByReference")) ? sidecar.at("readByReference") : sidecar.at("readByWriter");
    ASSERT_TRUE(loadable(expected)) << "no version reads " << name;
    Document doc = Document::load(bytes);
    EXPECT_EQ(tool::dumpDocument(doc).dump(), expected.at("dump").dump());

    // What we save from it loads again with the same content.
    Document again = Document::load(doc.save());
    EXPECT_EQ(tool::dumpDocument(again).dump(), expected.at("dump").dump());
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionFile, ::testing::ValuesIn(fileNames()), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

} // namespace
} // namespace automerge::test

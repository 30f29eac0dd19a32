// Files on which the load fuzzer once found a fault. Each must now fail to load with a
// readable automerge::Error (files named "valid-*" are acceptable documents and must instead
// load, save and load again).
#include "automerge/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Skips hidden files and subdirectories. Directory order is unspecified, so sorting keeps the test
// order the same on every run.
std::vector<fs::path> regressionFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(QUORVA_FUZZ_REGRESSIONS_DIR))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegression : public testing::TestWithParam<fs::path> {};

// The file name picks the path: for "valid-" files an exception from either load fails the test,
// for the rest an automerge::Error with a non-empty text is required. Other exception types are
// not caught and fail the test too.
TEST_P(FuzzRegression, LoadsCleanly) {
    const auto bytes = readFile(GetParam());
    if (GetParam().filename().string().starts_with("valid-")) {
        const auto doc = automerge::Document::load(bytes);
        const auto again = automerge::Document::load(doc.save());
        EXPECT_EQ(again.heads(), doc.heads());
        return;
    }
    try {
        (void)automerge::Document::load(bytes);
        ADD_FAILURE() << "loaded without an error";
    } catch (const automerge::Error& e) {
        EXPECT_STRNE(e.what(), "");
    }
}

// Builds a name gtest accepts from the stem, so inputs that differ only in extension or
// punctuation would clash. The cast matters because isalnum is undefined for negative char values.
std::string testName(const testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.stem().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegression, testing::ValuesIn(regressionFiles()), testName);
// Lets the directory be empty; gtest otherwise fails a parameterized suite that has no instances.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

} // namespace

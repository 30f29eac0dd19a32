#pragma once

// Helpers shared by the engine tests: fixture files, hex, and a normaliser that undoes column
// compression so that saves from different DEFLATE libraries can be compared.

#include "automerge/codec/bytes.h"
#include "json.h"

#include <string>
#include <vector>

namespace automerge::test {

std::string fixturePath(const std::string& name);
std::vector<std::uint8_t> readFixture(const std::string& name);
tool::Json readSidecar(const std::string& fixtureName); // "tags" -> tags.json

std::vector<std::uint8_t> fromHex(const std::string& hex);
std::string toHex(const std::vector<std::uint8_t>& bytes);

// The same document chunk with every compressed column inflated (deflate bits cleared,
// lengths and checksum rewritten).
std::vector<std::uint8_t> inflateDocument(const std::vector<std::uint8_t>& chunk);
// True if any column of the document chunk is stored compressed.
bool hasCompressedColumns(const std::vector<std::uint8_t>& chunk);

} // namespace automerge::test

#pragma once

// What the command-line tool does, as functions the tests can call too: the JSON dump of a
// document, and replaying a call script (the fixtures' `script` form).

#include "automerge/document.h"
#include "json.h"

#include <string>
#include <vector>

namespace automerge::tool {

// {"heads": [...], "root": {...}} with heads as sorted hex and the root in the fixtures' form.
Json dumpDocument(const Document& doc);

// Runs every step of `script["script"]`; returns the document named by `script["savedDoc"]`.
// Throws (std::runtime_error or automerge::Error) on a failing step or a commit whose hash
// differs from the step's `resultHash`.
Document replayScript(const Json& script);

std::vector<std::uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace automerge::tool

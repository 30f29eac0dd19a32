#pragma once

// A month document shaped like the ones the time tracker keeps: one record map per time
// record under the root, keyed by the record's identifier, written the way the storage layer
// writes it (one commit per record, a tenth of the records stopped later).

#include "automerge/document.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

std::string recordId(std::size_t index);

// The saved bytes of a month document with `records` time records.
std::vector<std::uint8_t> makeMonthDocument(std::size_t records);

// Writes one record map the way an update from the app does (the same six writes as creation,
// on the existing map).
void updateRecord(automerge::Document& doc, const automerge::ObjId& record, std::int64_t startMs,
                  std::int64_t endMs, const std::string& comment);

// Reads every record the way the storage layer's walk does; returns a checksum of what it read
// so the compiler cannot drop the work.
std::size_t readAllRecords(const automerge::Document& doc);

} // namespace bench

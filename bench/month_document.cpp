/*
 * Builds, edits and reads an Automerge document whose records follow from their index alone, so
 * that benchmarks can repeat the same content. Creation, the later stop of a running record and a
 * single edit share one write path, which brings a record's map to the wanted state field by field
 * and leaves the commit to its caller. Reading walks the same fields and skips values of another
 * type.
 */
#include "month_document.h"

#include <cstdio>
#include <map>
#include <optional>

namespace bench {

namespace {

constexpr std::int64_t kMonthStartMs = 1767225600000; // 2026-01-01T00:00:00Z
// Record i starts i times four minutes into the month, so 11,160 records start in January and a
// larger count runs on into the following months.
constexpr std::int64_t kSpacingMs = 4 * 60 * 1000;
constexpr const char* kTags[] = {"3F2504E0-4F89-41D3-9A0C-0305E82C3301",
                                 "7C9E6679-7425-40DE-944B-E07FC1F90AE7"};

struct Record {
    std::string id;
    std::int64_t start = 0;
    std::optional<std::int64_t> end;
    std::optional<std::string> tagId;
    std::optional<std::string> comment;
    std::vector<std::string> images;
    std::map<std::string, std::string> metadata;
};

// Each field hangs on its own remainder of i, so the mix of shapes is repeatable. Record 16 lasts
// two minutes and has the first tag, two images, no comment and no metadata; record 9 has no end,
// no tag and the comment "Record 9: coding".
Record makeRecord(std::size_t i) {
    Record r;
    r.id = recordId(i);
    r.start = kMonthStartMs + static_cast<std::int64_t>(i) * kSpacingMs + static_cast<std::int64_t>(i % 1000);
    if (i % 10 != 9)
        r.end = r.start + 60000 + static_cast<std::int64_t>(i % 7) * 30000;
    if (i % 3 != 0)
        r.tagId = kTags[i % 2];
    if (i % 4 != 0)
        r.comment = "Record " + std::to_string(i) + ": " + (i % 2 ? "coding" : "review with the team");
    if (i % 8 == 0)
        r.images = {"img_" + std::to_string(i) + ".png"};
    if (i % 16 == 0)
        r.images.push_back("img_" + std::to_string(i) + "_b.jpg");
    if (i % 5 == 0)
        r.metadata = {{"row", std::to_string(i)}, {"source", "import"}};
    return r;
}

// An empty value removes the key, so a rewrite leaves no old value behind. On a new map the key is
// not there yet, and writeRecord relies on remove accepting that.
void putOrDelete(automerge::Document& doc, const automerge::ObjId& map, std::string_view key,
                 const std::optional<automerge::ScalarValue>& value) {
    if (value)
        doc.put(map, key, *value);
    else
        doc.remove(map, key);
}

// The list is replaced whole, not compared: each write makes a new list object, even for unchanged
// images or none.
void writeImages(automerge::Document& doc, const automerge::ObjId& map,
                 const std::vector<std::string>& images) {
    doc.remove(map, "images");
    const auto list = doc.putObject(map, "images", automerge::ObjType::List);
    for (std::size_t i = 0; i < images.size(); ++i)
        doc.insert(list, i, automerge::ScalarValue::str(images[i]));
}

// Unlike the images, metadata is compared with what is stored and only differences are written.
// Going from row and source "import" to source "edited" alone removes row and puts source; the
// same edit again writes nothing.
void writeMetadata(automerge::Document& doc, const automerge::ObjId& map,
                   const std::map<std::string, std::string>& entries) {
    std::optional<automerge::ObjId> meta;
    if (const auto v = doc.get(map, "metadata");
        v && v->isObject() && v->objType() == automerge::ObjType::Map)
        meta = v->objId();
    if (!meta) {
        if (entries.empty())
            return;
        meta = doc.putObject(map, "metadata", automerge::ObjType::Map);
    }
    // Only text entries are collected, so an entry of another kind is never removed. The removals
    // below run over this copy, not over the map they change.
    std::map<std::string, std::string> current;
    for (const auto& [key, value] : doc.entries(*meta))
        if (value.isScalar() && value.scalar().kind() == automerge::ScalarKind::Str)
            current[key] = value.scalar().asStr();
    for (const auto& [key, value] : current)
        if (!entries.contains(key))
            doc.remove(*meta, key);
    for (const auto& [key, value] : entries)
        if (auto it = current.find(key); it == current.end() || it->second != value)
            doc.put(*meta, key, automerge::ScalarValue::str(value));
}

void writeRecord(automerge::Document& doc, const automerge::ObjId& map, const Record& r) {
    using automerge::ScalarValue;
    doc.put(map, "startTime", ScalarValue::timestamp(r.start));
    putOrDelete(doc, map, "endTime", r.end ? std::optional(ScalarValue::timestamp(*r.end)) : std::nullopt);
    putOrDelete(doc, map, "tagId", r.tagId ? std::optional(ScalarValue::str(*r.tagId)) : std::nullopt);
    putOrDelete(doc, map, "comment", r.comment ? std::optional(ScalarValue::str(*r.comment)) : std::nullopt);
    writeImages(doc, map, r.images);
    writeMetadata(doc, map, r.metadata);
}

} // namespace

// For an index below 2^32, zero padding gives 36 characters and identifiers that sort by index.
// Index 1 gives 00000001-0000-4000-8000-000000001EEF, as 7919 is 1EEF in hex.
std::string recordId(std::size_t index) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08zX-0000-4000-8000-%012zX", index, index * 7919);
    return buf;
}

std::vector<std::uint8_t> makeMonthDocument(std::size_t records) {
    automerge::Document doc(automerge::ActorId::fromHex("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    for (std::size_t i = 0; i < records; ++i) {
        const Record r = makeRecord(i);
        const auto map = doc.putObject(automerge::ROOT, r.id, automerge::ObjType::Map);
        writeRecord(doc, map, r);
        doc.commit(r.start / 1000);
    }
    // Running records stopped later, as the app does when the timer ends.
    for (std::size_t i = 9; i < records; i += 10) {
        // makeRecord repeats the first contents, so the end is the only value that differs. For
        // 1,000 records this makes 100 stops, 1,100 commits in all.
        Record r = makeRecord(i);
        r.end = r.start + 3600000;
        const auto map = doc.get(automerge::ROOT, r.id)->objId();
        writeRecord(doc, map, r);
        doc.commit(*r.end / 1000);
    }
    return doc.save();
}

// The id stays empty because writeRecord does not read it: the caller names the map. The caller
// also has to commit.
void updateRecord(automerge::Document& doc, const automerge::ObjId& record, std::int64_t startMs,
                  std::int64_t endMs, const std::string& comment) {
    Record r;
    r.start = startMs;
    r.end = endMs;
    r.tagId = kTags[0];
    r.comment = comment;
    r.images = {"edited.png"};
    r.metadata = {{"source", "edited"}};
    writeRecord(doc, record, r);
}

// Adds up timestamps and text lengths in an unsigned sum, so an overflow just wraps. A missing
// field, such as the end of a running record, adds nothing.
std::size_t readAllRecords(const automerge::Document& doc) {
    std::size_t sum = 0;
    for (const auto& key : doc.keys(automerge::ROOT)) {
        const auto v = doc.get(automerge::ROOT, key);
        if (!v || !v->isObject() || v->objType() != automerge::ObjType::Map)
            continue;
        const auto map = v->objId();
        for (const char* field : {"startTime", "endTime"})
            if (const auto t = doc.get(map, field);
                t && t->isScalar() && t->scalar().kind() == automerge::ScalarKind::Timestamp)
                sum += static_cast<std::size_t>(t->scalar().asTimestamp());
        for (const char* field : {"tagId", "comment"})
            if (const auto s = doc.get(map, field);
                s && s->isScalar() && s->scalar().kind() == automerge::ScalarKind::Str)
                sum += s->scalar().asStr().size();
        if (const auto images = doc.get(map, "images");
            images && images->isObject() && images->objType() == automerge::ObjType::List) {
            const auto list = images->objId();
            const std::size_t n = doc.length(list);
            for (std::size_t i = 0; i < n; ++i)
                if (const auto item = doc.get(list, i);
                    item && item->isScalar() && item->scalar().kind() == automerge::ScalarKind::Str)
                    sum += item->scalar().asStr().size();
        }
        if (const auto meta = doc.get(map, "metadata");
            meta && meta->isObject() && meta->objType() == automerge::ObjType::Map)
            for (const auto& [k, value] : doc.entries(meta->objId()))
                if (value.isScalar() && value.scalar().kind() == automerge::ScalarKind::Str)
                    sum += k.size() + value.scalar().asStr().size();
    }
    return sum;
}

} // namespace bench

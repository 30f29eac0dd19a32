// libFuzzer entry driving the editing API: the input is read as a sequence of edits on two
// documents of two actors (puts, nested objects, deletes, list edits, commits, merges, save and
// reload). Checked after every step that matters:
//   - a save loads again with the same heads, the same content and the same uncompressed bytes;
//   - merging is idempotent and, once both sides have each other's changes, both documents
//     show the same content and heads (whichever order the changes arrived in).
// Edits are chosen to be valid, so any automerge::Error is a fault too.
#include "automerge/document.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using automerge::Document;
using automerge::ObjId;
using automerge::ObjType;
using automerge::ScalarValue;
using automerge::Value;

// Eight keys are few enough that both actors often write the same one, which is how conflicts
// arise. The emoji, the ligature and the empty key exercise characters of several UTF-8 lengths
// and a zero-length key.
constexpr std::array kKeys = {"startTime", "endTime", "comment", "a", "é", "😀", "ﬁ", ""};

// The message is printed first because the trap ends the process without text. libFuzzer takes the
// trap as a crash and keeps the input that led to it.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_automerge_ops: %s\n", what);
    __builtin_trap();
}

void check(bool ok, const char* what) {
    if (!ok)
        fail(what);
}

struct Target {
    ObjId id;
    ObjType type;
};

// Walks the tree parents first. The root is pushed before any test, so the list is never empty,
// and edit() relies on that when it draws an index up to size() - 1. Objects at depth 6 are still
// listed but not entered, so whatever is nested below them can no longer be chosen. Maps are
// followed through get(), which yields one value per key, so an object that lost a conflict is not
// a target either.
void collect(const Document& doc, const ObjId& obj, ObjType type, int depth, std::vector<Target>& out) {
    out.push_back({obj, type});
    if (depth >= 6)
        return;
    if (type == ObjType::Map) {
        for (const auto& key : doc.keys(obj))
            if (const auto v = doc.get(obj, key); v && v->isObject() && v->objType() != ObjType::Text)
                collect(doc, v->objId(), v->objType(), depth + 1, out);
    } else if (type == ObjType::List) {
        for (const auto& v : doc.items(obj))
            if (v.isObject() && v.objType() != ObjType::Text)
                collect(doc, v.objId(), v.objType(), depth + 1, out);
    }
}

// Declared ahead because the two overloads call each other: a value may hold an object, and an
// object holds values.
std::string render(const Document& doc, const ObjId& obj, ObjType type);

// The operation id in front makes the comparison stricter than equal values: two documents that
// both show 7 under a key, written by different operations, still render differently.
std::string render(const Document& doc, const Value& v) {
    std::string out = v.opId().toString() + "=";
    if (v.isObject())
        return out + render(doc, v.objId(), v.objType());
    const auto& s = v.scalar();
    switch (s.kind()) {
    case automerge::ScalarKind::Str:
        return out + "s:" + s.asStr();
    case automerge::ScalarKind::Int:
        return out + "i:" + std::to_string(s.asInt());
    case automerge::ScalarKind::Timestamp:
        return out + "t:" + std::to_string(s.asTimestamp());
    case automerge::ScalarKind::Boolean:
        return out + (s.asBool() ? "true" : "false");
    default:
        return out + "other";
    }
}

// Uses getAll() so that conflicting values count too. If both actors put 1 and 2 under "a"
// concurrently, the result has the form {a:ID=i:1|ID=i:2|,}, and both documents must list the two
// in the same order to compare equal.
std::string render(const Document& doc, const ObjId& obj, ObjType type) {
    std::string out;
    if (type == ObjType::List) {
        out += "[";
        for (const auto& v : doc.items(obj))
            out += render(doc, v) + ",";
        return out + "]";
    }
    out += "{";
    for (const auto& key : doc.keys(obj)) {
        out += key + ":";
        for (const auto& v : doc.getAll(obj, key))
            out += render(doc, v) + "|";
        out += ",";
    }
    return out + "}";
}

std::string content(const Document& doc) {
    return render(doc, automerge::ROOT, ObjType::Map);
}

// Valid UTF-8 only: the engine rightly refuses anything else.
std::string text(FuzzedDataProvider& in) {
    // Each piece is a whole character or word, so any concatenation stays valid. The empty piece
    // means that even four draws can give an empty string.
    static constexpr std::array kPieces = {"a", "b", "Work", " ", "é", "✓", "😀", "\t", ""};
    std::string out;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 4); n > 0; --n)
        out += kPieces[in.ConsumeIntegralInRange<std::size_t>(0, kPieces.size() - 1)];
    return out;
}

ScalarValue scalar(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return ScalarValue::str(text(in));
    case 1:
        return ScalarValue::timestamp(in.ConsumeIntegral<std::int64_t>());
    case 2:
        return ScalarValue::boolean(in.ConsumeBool());
    default:
        return ScalarValue::integer(in.ConsumeIntegral<std::int64_t>());
    }
}

// Callers commit before coming here, so no pending edit blurs the comparison. The copy is loaded
// under the same actor as the original.
void roundTrip(const Document& doc) {
    const auto bytes = doc.save();
    const auto loaded = Document::load(bytes, doc.actor());
    check(loaded.heads() == doc.heads(), "reloaded save has other heads");
    check(content(loaded) == content(doc), "reloaded save has other content");
    check(loaded.saveNoCompress() == doc.saveNoCompress(), "reloaded save saves other bytes");
}

void edit(FuzzedDataProvider& in, Document& doc) {
    // Collected afresh for each edit, since an earlier edit or merge may have removed or replaced
    // an object.
    std::vector<Target> targets;
    collect(doc, automerge::ROOT, ObjType::Map, 0, targets);
    const Target& t = targets[in.ConsumeIntegralInRange<std::size_t>(0, targets.size() - 1)];
    const int op = in.ConsumeIntegralInRange(0, 3);
    if (t.type == ObjType::Map) {
        const char* key = kKeys[in.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)];
        switch (op) {
        case 0:
            doc.put(t.id, key, scalar(in));
            break;
        case 1:
            doc.putObject(t.id, key, in.ConsumeBool() ? ObjType::Map : ObjType::List);
            break;
        case 2:
            // The key is not checked for presence, so removing an absent key has to pass without
            // an error.
            doc.remove(t.id, key);
            break;
        default:
            // Putting the value already there (the reference's no-op and conflict rules).
            if (const auto v = doc.get(t.id, key); v && v->isScalar())
                doc.put(t.id, key, v->scalar());
            break;
        }
        return;
    }
    const std::size_t n = doc.length(t.id);
    // An empty list allows only an insert: for n = 0, the n - 1 in the other cases would wrap
    // around to the largest size_t.
    switch (n == 0 ? 0 : op) {
    case 0:
        // Inserting accepts n itself, which appends; removing and overwriting stop at n - 1. A
        // list of three takes inserts at 0 to 3 and the others at 0 to 2.
        doc.insert(t.id, in.ConsumeIntegralInRange<std::size_t>(0, n), scalar(in));
        break;
    case 1:
        doc.insertObject(t.id, in.ConsumeIntegralInRange<std::size_t>(0, n), ObjType::Map);
        break;
    case 2:
        doc.remove(t.id, in.ConsumeIntegralInRange<std::size_t>(0, n - 1));
        break;
    default:
        doc.put(t.id, in.ConsumeIntegralInRange<std::size_t>(0, n - 1), scalar(in));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Fixed actor ids, like the commit time that counts up from a constant, make an input replay
    // identically; random ids or the clock would make a found failure hard to repeat.
    std::array<Document, 2> docs{Document(automerge::ActorId::fromHex("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")),
                                 Document(automerge::ActorId::fromHex("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"))};
    std::int64_t time = 1767225600;
    try {
        // The step limit bounds the time spent on one input. If the bytes run out within a step,
        // the provider returns the lowest value of each range, so the step still completes.
        for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
            const std::size_t which = in.ConsumeBool() ? 1 : 0;
            Document& doc = docs[which];
            // Of ten equally wide choices, seven (3 to 9) edit, so documents grow between commits,
            // merges and round trips.
            switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0:
                doc.commit(time++);
                break;
            case 1: {
                // Both sides commit first, so neither holds pending edits while heads and content
                // are compared. The merge goes one way: only the chosen document receives changes.
                docs[0].commit(time++);
                docs[1].commit(time++);
                doc.merge(docs[1 - which]);
                const auto heads = doc.heads();
                const auto once = content(doc);
                doc.merge(docs[1 - which]);
                check(doc.heads() == heads && content(doc) == once, "merging twice changed the document");
                break;
            }
            case 2:
                doc.commit(time++);
                roundTrip(doc);
                break;
            default:
                edit(in, doc);
                break;
            }
        }
        docs[0].commit(time++);
        docs[1].commit(time++);
        // The first merge gives document 0 everything, and the second passes that on to document
        // 1. Each side thus receives the other's changes in its own order.
        docs[0].merge(docs[1]);
        docs[1].merge(docs[0]);
        check(docs[0].heads() == docs[1].heads(), "merged documents have other heads");
        check(content(docs[0]) == content(docs[1]), "merged documents differ");
        roundTrip(docs[0]);
    } catch (const automerge::Error& e) {
        fail(e.what());
    }
    return 0;
}

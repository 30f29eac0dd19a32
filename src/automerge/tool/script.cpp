/*
 * Turns a document into the tool's JSON form and, separately, builds a document by running the
 * steps of a call script. The dump starts at the root map: dumpObject writes a container and hands
 * its children to dumpValue, which calls dumpObject again for nested objects. The replay keeps its
 * documents in a map by name that all steps share, so a document must be created before a later
 * step can use it. Steps that edit an object find it by walking a path from the root. A failing
 * step leaves replayScript as an exception whose text starts with the step number.
 */
#include "script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace automerge::tool {

using automerge::Document;

namespace {

// Writes two lowercase digits per byte, high half first, so 0x2f becomes "2f"; no bytes give an
// empty string.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Goes through the actor id parser, so digits of either case pass, while an odd length or any
// other character throws Error.
std::vector<std::uint8_t> unhex(const std::string& s) {
    return automerge::ActorId::fromHex(s).bytes();
}

// Length of a UTF-8 string in UTF-16 code units.
std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte alone decides how far to jump, so the input must be valid UTF-8 and the
        // loop must always land on a lead byte.
        std::size_t len = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        // Only four-byte sequences, the code points above U+FFFF, need a surrogate pair. "a"
        // followed by U+1F600 is five bytes and counts 1 + 2 = 3.
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

// Counts the bytes that are not of the form 10xxxxxx, so each character counts once, at its lead
// byte. "a" followed by U+1F600 gives 2 here but 3 in utf16Length.
std::size_t scalarCount(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// ---- dump

// JSON has no NaN or infinities: they are written as the strings "NaN", "Infinity" and
// "-Infinity" so that they stay apart from each other and from null.
Json floatJson(double v) {
    if (std::isnan(v))
        return Json::string("NaN");
    if (std::isinf(v))
        return Json::string(v > 0 ? "Infinity" : "-Infinity");
    return Json::number(v);
}

// Declared ahead because dumpObject and dumpValue call each other.
Json dumpValue(const Document& doc, const Value& v);

// Json objects keep insertion order, so the order of the set calls is the order of the keys in the
// output. Recursion goes as deep as the document nests.
Json dumpObject(const Document& doc, const ObjId& id, ObjType type) {
    Json out = Json::object();
    switch (type) {
    case ObjType::Map:
    case ObjType::Table: {
        out.set("kind", Json::string(type == ObjType::Map ? "map" : "table"));
        out.set("id", Json::string(id.toString()));
        Json entries = Json::array();
        for (const auto& [key, value] : doc.entries(id)) {
            Json e = Json::object();
            e.set("key", Json::string(key));
            e.set("value", dumpValue(doc, value));
            auto all = doc.getAll(id, key);
            // A key with a single value gets no "conflicts" member at all. With two or more, the
            // list holds everything getAll returned, while "value" keeps the one from entries().
            if (all.size() >= 2) {
                Json conflicts = Json::array();
                for (const Value& c : all)
                    conflicts.push(dumpValue(doc, c));
                e.set("conflicts", std::move(conflicts));
            }
            entries.push(std::move(e));
        }
        out.set("entries", std::move(entries));
        break;
    }
    case ObjType::List: {
        out.set("kind", Json::string("list"));
        out.set("id", Json::string(id.toString()));
        Json items = Json::array();
        // List elements are written as plain values; unlike map entries they carry no "conflicts"
        // member.
        for (const Value& v : doc.items(id))
            items.push(dumpValue(doc, v));
        out.set("items", std::move(items));
        break;
    }
    case ObjType::Text: {
        // Read once, so the value and both lengths describe the same string.
        std::string text = doc.text(id);
        out.set("kind", Json::string("text"));
        out.set("id", Json::string(id.toString()));
        out.set("value", Json::string(text));
        out.set("lengthUnicodeScalars", Json::unsignedInteger(scalarCount(text)));
        out.set("lengthUtf16", Json::unsignedInteger(utf16Length(text)));
        break;
    }
    }
    return out;
}

// An object comes back in dumpObject's form, with "id" and no "opId"; a scalar gets its "opId"
// after the switch, whatever its kind.
Json dumpValue(const Document& doc, const Value& v) {
    if (v.isObject())
        return dumpObject(doc, v.objId(), v.objType());
    const ScalarValue& s = v.scalar();
    Json out = Json::object();
    switch (s.kind()) {
    case ScalarKind::Null:
        out.set("kind", Json::string("null"));
        break;
    case ScalarKind::Boolean:
        out.set("kind", Json::string("boolean"));
        out.set("value", Json::boolean(s.asBool()));
        break;
    case ScalarKind::Uint:
        out.set("kind", Json::string("uint"));
        // Kept apart from the signed kinds so that values above the signed 64-bit maximum are
        // written unchanged.
        out.set("value", Json::unsignedInteger(s.asUint()));
        break;
    case ScalarKind::Int:
        out.set("kind", Json::string("int"));
        out.set("value", Json::integer(s.asInt()));
        break;
    case ScalarKind::F64:
        out.set("kind", Json::string("f64"));
        out.set("value", floatJson(s.asF64()));
        break;
    case ScalarKind::Str:
        out.set("kind", Json::string("str"));
        out.set("value", Json::string(s.asStr()));
        break;
    case ScalarKind::Bytes:
        out.set("kind", Json::string("bytes"));
        out.set("hex", Json::string(hex(s.asBytes())));
        break;
    case ScalarKind::Counter:
        out.set("kind", Json::string("counter"));
        out.set("value", Json::integer(s.asCounter()));
        break;
    case ScalarKind::Timestamp:
        out.set("kind", Json::string("timestamp"));
        out.set("value", Json::integer(s.asTimestamp()));
        break;
    // The type code is written beside the raw bytes, which tells such a value from one of kind
    // "bytes".
    case ScalarKind::Unknown:
        out.set("kind", Json::string("unknown"));
        out.set("typeCode", Json::integer(s.unknownTypeCode()));
        out.set("hex", Json::string(hex(s.asBytes())));
        break;
    }
    out.set("opId", Json::string(v.opId().toString()));
    return out;
}

} // namespace

Json dumpDocument(const Document& doc) {
    Json out = Json::object();
    Json heads = Json::array();
    // The order is taken from heads() as it comes; nothing is sorted here.
    for (const auto& h : doc.heads())
        heads.push(Json::string(h.hex()));
    out.set("heads", std::move(heads));
    // The root is not held in a Value that could tell its type, so Map is passed in directly.
    out.set("root", dumpObject(doc, automerge::ROOT, ObjType::Map));
    return out;
}

namespace {

// ---- replay

ScalarValue scalarFrom(const Json& v) {
    // Accepts the kind names dumpValue writes except "unknown", which ends in the throw below. A
    // missing "kind" or payload member throws from at().
    const std::string& kind = v.at("kind").asString();
    if (kind == "str")
        return ScalarValue::str(v.at("value").asString());
    if (kind == "timestamp")
        return ScalarValue::timestamp(v.at("value").asInt());
    if (kind == "boolean")
        return ScalarValue::boolean(v.at("value").asBool());
    if (kind == "int")
        return ScalarValue::integer(v.at("value").asInt());
    if (kind == "uint")
        return ScalarValue::uint(v.at("value").asUint());
    if (kind == "f64")
        return ScalarValue::f64(v.at("value").asDouble());
    if (kind == "counter")
        return ScalarValue::counter(v.at("value").asInt());
    // The payload sits in "hex" rather than "value", the same as in the dump.
    if (kind == "bytes")
        return ScalarValue::bytes(unhex(v.at("hex").asString()));
    if (kind == "null")
        return ScalarValue::null();
    throw std::runtime_error("unknown value kind '" + kind + "'");
}

// The names match those dumpObject writes, and the comparison is case-sensitive.
ObjType objTypeFrom(const std::string& kind) {
    if (kind == "map")
        return ObjType::Map;
    if (kind == "list")
        return ObjType::List;
    if (kind == "text")
        return ObjType::Text;
    if (kind == "table")
        return ObjType::Table;
    throw std::runtime_error("unknown object kind '" + kind + "'");
}

ObjId resolve(const Document& doc, const Json& path) {
    ObjId obj = automerge::ROOT;
    for (const Json& step : path.items()) {
        std::optional<Value> v =
            step.isString() ? doc.get(obj, step.asString()) : doc.get(obj, step.asUint());
        if (!v || !v->isObject())
            throw std::runtime_error("path does not lead to an object");
        obj = v->objId();
    }
    return obj;
}

// Converts a text index in UTF-16 code units (the JavaScript convention) to an element index.
std::size_t textElementIndex(const Document& doc, const ObjId& text, std::size_t utf16Index) {
    // Scans from the first element, so the cost grows with the index. An index past the end gives
    // the number of elements.
    std::size_t units = 0;
    std::size_t i = 0;
    for (const Value& v : doc.items(text)) {
        // Tested before an element is taken, so an index inside a surrogate pair moves past the
        // whole element. With elements "a", U+1F600 and "b", index 2 sees 0, 1 and then 3 units,
        // and gives 2.
        if (units >= utf16Index)
            break;
        // An element that is not a string, such as an embedded object, takes up one unit.
        units += v.isScalar() && v.scalar().kind() == ScalarKind::Str ? utf16Length(v.scalar().asStr()) : 1;
        ++i;
    }
    return i;
}

// A time record written the way the storage layer writes a new record.
void createRecord(Document& doc, const Json& record) {
    // The writes below all go into this new map. Keep their order: a later commit may be compared
    // with an expected hash, and reordering operations can change it.
    ObjId rec = doc.putObject(automerge::ROOT, record.at("id").asString(), ObjType::Map);
    doc.put(rec, "startTime", ScalarValue::timestamp(record.at("start").asInt()));
    // A missing member and an explicit null are treated alike: both lead to a remove call on the
    // key, not to a skipped step. "tagId" and "comment" follow the same rule.
    const Json* end = record.find("end");
    if (end && !end->isNull())
        doc.put(rec, "endTime", ScalarValue::timestamp(end->asInt()));
    else
        doc.remove(rec, "endTime");
    const Json* tag = record.find("tagId");
    if (tag && !tag->isNull())
        doc.put(rec, "tagId", ScalarValue::str(tag->asString()));
    else
        doc.remove(rec, "tagId");
    const Json* comment = record.find("comment");
    if (comment && !comment->isNull())
        doc.put(rec, "comment", ScalarValue::str(comment->asString()));
    else
        doc.remove(rec, "comment");
    doc.remove(rec, "images");
    // Created even when the record has no images, so the key always holds a list. Inserting at 0,
    // 1, 2 and so on keeps the script's order.
    ObjId images = doc.putObject(rec, "images", ObjType::List);
    if (const Json* list = record.find("images"))
        for (std::size_t i = 0; i < list->items().size(); ++i)
            doc.insert(images, i, ScalarValue::str(list->items()[i].asString()));
    const Json* metadata = record.find("metadata");
    // Missing or empty metadata creates no map, unlike images.
    if (metadata && !metadata->members().empty()) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& [k, v] : metadata->members())
            entries.emplace_back(k, v.asString());
        // Members come in the order the script wrote them; sorting makes the puts independent of
        // it, so {"b": "1", "a": "2"} writes "a" first.
        std::sort(entries.begin(), entries.end());
        ObjId map = doc.putObject(rec, "metadata", ObjType::Map);
        for (const auto& [k, v] : entries)
            doc.put(map, k, ScalarValue::str(v));
    }
}

// Applies one step to the shared documents. The index serves only the text of a hash mismatch.
void runStep(std::map<std::string, Document>& docs, const Json& step, std::size_t index) {
    const std::string& op = step.at("op").asString();
    const std::string& name = step.at("doc").asString();
    // Handled before the lookup because the name need not exist yet. Creating a name again
    // replaces the earlier document.
    if (op == "create") {
        docs.insert_or_assign(name, Document(automerge::ActorId::fromHex(step.at("actor").asString())));
        return;
    }
    auto it = docs.find(name);
    if (it == docs.end())
        throw std::runtime_error("unknown document '" + name + "'");
    Document& doc = it->second;
    // Called only in the branches that edit an object, so "commit", "merge" and "createRecord"
    // steps need no "path".
    auto target = [&] { return resolve(doc, step.at("path")); };
    if (op == "put") {
        const Json& key = step.at("key");
        // A string key addresses a map entry; any other key is read as an index and picks the list
        // overload. The same choice is made for putObject, delete and increment.
        if (key.isString())
            doc.put(target(), key.asString(), scalarFrom(step.at("value")));
        else
            doc.put(target(), key.asUint(), scalarFrom(step.at("value")));
    } else if (op == "putObject") {
        const Json& key = step.at("key");
        ObjType type = objTypeFrom(step.at("kind").asString());
        if (key.isString())
            doc.putObject(target(), key.asString(), type);
        else
            doc.putObject(target(), key.asUint(), type);
    } else if (op == "delete") {
        const Json& key = step.at("key");
        if (key.isString())
            doc.remove(target(), key.asString());
        else
            doc.remove(target(), key.asUint());
    } else if (op == "insert") {
        doc.insert(target(), step.at("index").asUint(), scalarFrom(step.at("value")));
    } else if (op == "insertObject") {
        doc.insertObject(target(), step.at("index").asUint(), objTypeFrom(step.at("kind").asString()));
    } else if (op == "spliceText") {
        ObjId text = target();
        // "index" and "delete" count UTF-16 units, while spliceText takes elements, so both ends
        // are converted before subtracting. With "a", U+1F600 and "b", index 1 and delete 2 give
        // start 1 and end 2, which removes one element. Both must be computed before the text
        // changes.
        std::size_t start = textElementIndex(doc, text, step.at("index").asUint());
        std::size_t end = textElementIndex(doc, text, step.at("index").asUint() + step.at("delete").asUint());
        doc.spliceText(text, start, end - start, step.at("text").asString());
    } else if (op == "increment") {
        const Json& key = step.at("key");
        if (key.isString())
            doc.increment(target(), key.asString(), step.at("by").asInt());
        else
            doc.increment(target(), key.asUint(), step.at("by").asInt());
    } else if (op == "commit") {
        std::optional<std::string> message;
        if (const Json* m = step.find("message"); m && !m->isNull())
            message = m->asString();
        auto hash = doc.commit(step.at("time").asInt(), message);
        // The check runs only when the step has "resultHash". A commit that yields no hash
        // compares as "null", so a script can expect that outcome with a JSON null.
        if (const Json* expected = step.find("resultHash")) {
            std::string got = hash ? hash->hex() : "null";
            std::string want = expected->isNull() ? "null" : expected->asString();
            if (got != want)
                throw std::runtime_error("step " + std::to_string(index) + ": commit hash " + got +
                                         " differs from " + want);
        }
    } else if (op == "merge") {
        // The source must already exist under its name; find, unlike operator[], adds nothing to
        // the map.
        auto from = docs.find(step.at("from").asString());
        if (from == docs.end())
            throw std::runtime_error("unknown document '" + step.at("from").asString() + "'");
        doc.merge(from->second);
    } else if (op == "createRecord") {
        createRecord(doc, step.at("record"));
    } else {
        throw std::runtime_error("unknown step '" + op + "'");
    }
}

} // namespace

Document replayScript(const Json& script) {
    std::map<std::string, Document> docs;
    const auto& steps = script.at("script").items();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        try {
            runStep(docs, steps[i], i);
        } catch (const std::exception& e) {
            std::string what = e.what();
            // Already labelled, so the bare throw passes the same exception on with its type
            // intact.
            if (what.rfind("step ", 0) == 0)
                throw;
            // Other exceptions become a runtime_error with a label, such as "step 3 (put): path
            // does not lead to an object"; their original type is lost.
            throw std::runtime_error("step " + std::to_string(i) + " (" + steps[i].at("op").asString() +
                                     "): " + what);
        }
    }
    // Looked up only after all steps have run, so a script without it still replays in full before
    // failing.
    const Json* saved = script.find("savedDoc");
    if (!saved || saved->isNull())
        throw std::runtime_error("the script names no saved document (savedDoc)");
    auto it = docs.find(saved->asString());
    if (it == docs.end())
        throw std::runtime_error("unknown saved document '" + saved->asString() + "'");
    // The explicit move is needed because a map element is not itself a local variable and would
    // otherwise be copied; the map is discarded on return.
    return std::move(it->second);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    // Binary mode keeps the platform from translating line endings, which would corrupt document
    // bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers a failed open as well as a failed write, since writing to a stream that did
    // not open leaves it in a failed state.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace automerge::tool

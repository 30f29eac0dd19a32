// Reading and editing maps, lists and text.

#include "automerge/codec/leb128.h"
#include "automerge/document_impl.h"

#include <algorithm>
#include <cstring>

namespace automerge {

using detail::ChangeOp;
using detail::Id;
using detail::kNone;

namespace {

// Map leaves the switch by break and shares the last return, so a value outside the four listed
// types also gives kMakeMap.
std::uint8_t makeAction(ObjType type) {
    switch (type) {
    case ObjType::List:
        return detail::kMakeList;
    case ObjType::Text:
        return detail::kMakeText;
    case ObjType::Table:
        return detail::kMakeTable;
    case ObjType::Map:
        break;
    }
    return detail::kMakeMap;
}

// The type code alone picks the decoder; null and the two booleans carry no bytes to decode. A
// code not listed here is kept together with its bytes as an unknown value, and encode writes both
// back unchanged. A counter decoded here gives just the number stored in its own operation, which
// is why valueOf handles counters before calling this.
ScalarValue toScalar(const codec::RawValue& v) {
    switch (v.code) {
    case codec::kNull:
        return ScalarValue::null();
    case codec::kFalse:
        return ScalarValue::boolean(false);
    case codec::kTrue:
        return ScalarValue::boolean(true);
    case codec::kUint:
        return ScalarValue::uint(codec::decodeUnsigned(v));
    case codec::kInt:
        return ScalarValue::integer(codec::decodeSigned(v));
    case codec::kF64:
        return ScalarValue::f64(codec::decodeF64(v));
    case codec::kStr:
        return ScalarValue::str(std::string(codec::asText(v.bytes())));
    case codec::kBytes:
        return ScalarValue::bytes({v.data, v.data + v.size});
    case codec::kCounter:
        return ScalarValue::counter(codec::decodeSigned(v));
    case codec::kTimestamp:
        return ScalarValue::timestamp(codec::decodeSigned(v));
    default:
        return ScalarValue::unknown(v.code, {v.data, v.data + v.size});
    }
}

} // namespace

// ---- helpers

std::uint32_t Document::Impl::objectIndex(const ObjId& obj) const {
    // The root has no creating operation to look up; it is object 0 of the op set.
    if (obj.isRoot())
        return 0;
    // An ObjId carries the full actor id, while the op set knows actors by number, so the actor is
    // translated first. An actor with no number cannot have created an object here, and findObject
    // is then skipped.
    std::uint32_t actorIdx = ops.actors.find(codec::ByteView(obj.opId().actor.bytes()));
    std::uint32_t idx = actorIdx == kNone ? kNone : ops.findObject({obj.opId().counter, actorIdx});
    if (idx == kNone)
        throw Error("object not found: " + obj.toString());
    return idx;
}

// Accepts whatever is not a sequence, so a table passes as well as a map. The result is an index
// into the op set, not an id.
std::uint32_t Document::Impl::mapObject(const ObjId& obj) const {
    std::uint32_t idx = objectIndex(obj);
    if (ops.isSequence(idx))
        throw Error("not a map: " + obj.toString());
    return idx;
}

std::uint32_t Document::Impl::seqObject(const ObjId& obj) const {
    std::uint32_t idx = objectIndex(obj);
    if (!ops.isSequence(idx))
        throw Error("not a list or text: " + obj.toString());
    return idx;
}

// An object's id is the id of the operation that made it, so a make operation needs no decoding. A
// counter is asked of the op set instead of being read from the stored bytes, because increments
// are separate operations that those bytes do not include.
Value Document::Impl::valueOf(std::uint32_t opIdx) const {
    const detail::Op& op = ops.op(opIdx);
    if (detail::isMake(op.action))
        return Value::object(publicId(op.id()), detail::objTypeForAction(op.action));
    if (op.valueCode == codec::kCounter)
        return Value::scalar(publicId(op.id()), ScalarValue::counter(ops.counterValue(opIdx)));
    return Value::scalar(publicId(op.id()), toScalar(op.value()));
}

std::vector<std::uint32_t> Document::Impl::visibleInRange(std::uint32_t obj, std::size_t begin,
                                                          std::size_t end) const {
    // The bounds are positions in the object's own operation list, end excluded, but the results
    // are op set indexes. The list's order is kept, and callers depend on it: they take back() as
    // the winning value.
    std::vector<std::uint32_t> out;
    const auto& v = ops.object(obj).ops;
    for (std::size_t i = begin; i < end; ++i)
        if (ops.visible(ops.op(v[i])))
            out.push_back(v[i]);
    return out;
}

std::vector<std::uint32_t> Document::Impl::visibleAtKey(std::uint32_t obj, std::string_view key) const {
    // An empty range gives an empty result, which the callers read as a key without a value.
    auto [b, e] = ops.keyRange(obj, key);
    return visibleInRange(obj, b, e);
}

// Each pair is the half-open range of one visible element's operations within the object's list,
// and its place in the vector is the index users see. The vector is built anew on each call, so
// loops should call this once and keep the result.
std::vector<std::pair<std::size_t, std::size_t>> Document::Impl::elements(std::uint32_t obj) const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    ops.visibleElements(obj, out);
    return out;
}

// Turns a value into its stored form: a type code and bytes copied into the op set's arena, since
// the local buffer dies on return. Null and booleans are told by the code alone and leave the
// buffer empty. Bad input throws before the arena is touched.
codec::RawValue Document::Impl::encode(const ScalarValue& v) {
    codec::Bytes raw;
    std::uint8_t code = codec::kNull;
    switch (v.kind()) {
    case ScalarKind::Null:
        break;
    case ScalarKind::Boolean:
        code = v.asBool() ? codec::kTrue : codec::kFalse;
        break;
    case ScalarKind::Uint:
        code = codec::kUint;
        codec::writeUleb(raw, v.asUint());
        break;
    case ScalarKind::Int:
        code = codec::kInt;
        codec::writeSleb(raw, v.asInt());
        break;
    case ScalarKind::F64: {
        code = codec::kF64;
        double d = v.asF64();
        std::uint64_t bits;
        // Copying the bits and then shifting writes the lowest byte first whatever the byte order
        // of the machine. For 1.0 the bits are 0x3FF0000000000000, so six zero bytes come first,
        // then F0 and 3F.
        std::memcpy(&bits, &d, sizeof bits);
        for (int i = 0; i < 8; ++i)
            raw.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        break;
    }
    case ScalarKind::Str: {
        code = codec::kStr;
        const std::string& s = v.asStr();
        if (!codec::isValidUtf8(s))
            throw Error("string is not valid UTF-8");
        raw.assign(s.begin(), s.end());
        break;
    }
    case ScalarKind::Bytes:
        code = codec::kBytes;
        raw = v.asBytes();
        break;
    case ScalarKind::Counter:
        code = codec::kCounter;
        codec::writeSleb(raw, v.asCounter());
        break;
    case ScalarKind::Timestamp:
        code = codec::kTimestamp;
        codec::writeSleb(raw, v.asTimestamp());
        break;
    case ScalarKind::Unknown:
        code = v.unknownTypeCode();
        raw = v.asBytes();
        break;
    }
    // Checked before the copy, which also ensures that the cast to 32 bits below cannot cut the
    // size short.
    if (raw.size() > 0x0fffffffu)
        throw Error("value too large");
    return {ops.arena.copy(raw), static_cast<std::uint32_t>(raw.size()), code};
}

// The single way local edits enter the document: it gives the operation its id, applies it to the
// op set and records it in pending. predOps are op set indexes of the operations this one
// replaces. keyIdx is looked up just for map keys; sequence edits pass 0.
Id Document::Impl::localOp(ChangeOp op, const std::vector<std::uint32_t>& predOps, std::uint32_t keyIdx) {
    if (actor == kNone)
        actor = ops.actors.intern(actorId);
    // Must run before the push_back below, since hasPending tests whether pending.ops is empty.
    // The start is fixed by the first operation and later ids count on from it: with a highest
    // known op of 41, the first edit gets 42 and the third gets 44.
    if (!hasPending())
        pendingStart = history.maxOp() + 1;
    Id id{pendingStart + pending.ops.size(), actor};
    std::vector<Id> preds;
    preds.reserve(predOps.size());
    for (std::uint32_t p : predOps)
        preds.push_back(ops.op(p).id());
    // The recorded key comes from the key table and not from the caller's argument, whose
    // characters may be gone by the time the change is committed.
    if (op.isMapKey)
        op.mapKey = ops.keys[keyIdx];
    // Applied before it is recorded, so if this throws, pending has no entry for an operation that
    // did not take effect.
    ops.apply(id, op, preds, keyIdx, kNone);
    // Predecessors of all pending operations share one flat list, and each operation stores its
    // slice. With 5 entries already there and 2 to add, predBegin is 5 and predCount is 2. The
    // start has to be read before the insert below.
    op.predBegin = static_cast<std::uint32_t>(pending.preds.size());
    op.predCount = static_cast<std::uint32_t>(preds.size());
    pending.preds.insert(pending.preds.end(), preds.begin(), preds.end());
    pending.ops.push_back(op);
    return id;
}

// base comes with the object and the key or element filled in; the action and value are chosen
// here. Encoding goes first, so a string that is not valid UTF-8 throws before an operation is
// made. With nothing visible, the result is a plain set without predecessors.
void Document::Impl::putScalar(ChangeOp base, const std::vector<std::uint32_t>& visible,
                               const ScalarValue& value, std::uint32_t keyIdx) {
    codec::RawValue raw = encode(value);
    if (!visible.empty()) {
        const detail::Op& winner = ops.op(visible.back());
        if (winner.action == detail::kSet && winner.value() == raw) {
            // The value is already there: nothing to do, or, in a conflict, remove the others.
            if (visible.size() == 1)
                return;
            base.action = detail::kDelete;
            // The winner is left out of the predecessors, so it stays visible while the others go.
            // If operations 3 and 8 are visible and 8 already holds the value, the delete names
            // just 3.
            localOp(base, {visible.begin(), visible.end() - 1}, keyIdx);
            return;
        }
    }
    base.action = detail::kSet;
    base.value = raw;
    localOp(base, visible, keyIdx);
}

// ---- Document: objects and maps

ObjType Document::objectType(const ObjId& obj) const {
    return impl_->ops.object(impl_->objectIndex(obj)).type;
}

std::optional<Value> Document::get(const ObjId& map, std::string_view key) const {
    auto visible = impl_->visibleAtKey(impl_->mapObject(map), key);
    if (visible.empty())
        return std::nullopt;
    // The visible operations are in ascending id order, so the last one wins a conflict. getAll
    // returns them in the same order, with this value at the end.
    return impl_->valueOf(visible.back());
}

std::vector<Value> Document::getAll(const ObjId& map, std::string_view key) const {
    std::vector<Value> out;
    for (std::uint32_t idx : impl_->visibleAtKey(impl_->mapObject(map), key))
        out.push_back(impl_->valueOf(idx));
    return out;
}

std::vector<std::string> Document::keys(const ObjId& map) const {
    const Impl& d = *impl_;
    std::vector<std::string> out;
    d.forEachVisibleKey(d.mapObject(map),
                        [&](std::uint32_t key, std::uint32_t) { out.emplace_back(d.ops.keys[key]); });
    return out;
}

std::vector<std::pair<std::string, Value>> Document::entries(const ObjId& map) const {
    const Impl& d = *impl_;
    std::vector<std::pair<std::string, Value>> out;
    d.forEachVisibleKey(d.mapObject(map), [&](std::uint32_t key, std::uint32_t winner) {
        out.emplace_back(std::string(d.ops.keys[key]), d.valueOf(winner));
    });
    return out;
}

void Document::Impl::forEachVisibleKey(
    std::uint32_t obj, const std::function<void(std::uint32_t key, std::uint32_t winner)>& fn) const {
    // Operations on one key lie next to each other, and for a map keyCounter holds the interned
    // key's index. The outer loop takes one run of equal keys at a time: keys 5, 5, 9 give the
    // runs [0, 2) and [2, 3).
    const auto& v = ops.object(obj).ops;
    std::size_t i = 0;
    while (i < v.size()) {
        auto key = ops.op(v[i]).keyCounter;
        std::size_t end = i + 1;
        while (end < v.size() && ops.op(v[end]).keyCounter == key)
            ++end;
        std::uint32_t winner = kNone;
        // Later visible operations overwrite earlier ones, so the highest id is left as winner, in
        // agreement with get.
        for (std::size_t j = i; j < end; ++j)
            if (ops.visible(ops.op(v[j])))
                winner = v[j];
        // A key whose operations have all been deleted or replaced has no winner and is passed
        // over, so keys, entries and length do not count it.
        if (winner != kNone)
            fn(static_cast<std::uint32_t>(key), winner);
        i = end;
    }
}

void Document::put(const ObjId& map, std::string_view key, const ScalarValue& value) {
    Impl& d = *impl_;
    std::uint32_t obj = d.mapObject(map);
    ChangeOp op;
    op.obj = d.ops.object(obj).id;
    op.isMapKey = true;
    std::uint32_t keyIdx = d.ops.keys.intern(key, d.ops.arena);
    // Action and value stay unset on op because putScalar decides between a set, a delete of the
    // losing values and no operation at all.
    d.putScalar(op, d.visibleAtKey(obj, key), value, keyIdx);
}

// Unlike a scalar put, this has no shortcut for what is already there: each call makes a new,
// empty object and replaces whatever is visible at the key. The returned id is that of the make
// operation.
ObjId Document::putObject(const ObjId& map, std::string_view key, ObjType type) {
    Impl& d = *impl_;
    std::uint32_t obj = d.mapObject(map);
    ChangeOp op;
    op.obj = d.ops.object(obj).id;
    op.isMapKey = true;
    op.action = makeAction(type);
    std::uint32_t keyIdx = d.ops.keys.intern(key, d.ops.arena);
    Id id = d.localOp(op, d.visibleAtKey(obj, key), keyIdx);
    return ObjId(d.publicId(id));
}

void Document::remove(const ObjId& map, std::string_view key) {
    Impl& d = *impl_;
    std::uint32_t obj = d.mapObject(map);
    auto visible = d.visibleAtKey(obj, key);
    if (visible.empty())
        return; // nothing to delete: no operation at all
    ChangeOp op;
    op.obj = d.ops.object(obj).id;
    op.isMapKey = true;
    op.action = detail::kDelete;
    // The key is interned only at this point, so removing an absent key does not add it to the key
    // table either.
    d.localOp(op, visible, d.ops.keys.intern(key, d.ops.arena));
}

namespace {

// An increment overwrites everything visible at the key (a concurrent non-counter value
// included, as the reference does); there must be a counter among it.
const std::vector<std::uint32_t>& withCounter(const detail::OpSet& ops,
                                              const std::vector<std::uint32_t>& visible) {
    // A counter is a set operation with the counter type code. An empty list fails the test too,
    // so incrementing a missing key throws instead of starting a counter at zero.
    bool any = std::any_of(visible.begin(), visible.end(), [&](std::uint32_t idx) {
        return ops.op(idx).action == detail::kSet && ops.op(idx).valueCode == codec::kCounter;
    });
    if (!any)
        throw Error("the value is not a counter");
    // This is the caller's own vector, returned by reference, so it has to be a named variable
    // that outlives the localOp call.
    return visible;
}

} // namespace

void Document::increment(const ObjId& map, std::string_view key, std::int64_t by) {
    Impl& d = *impl_;
    std::uint32_t obj = d.mapObject(map);
    auto visible = d.visibleAtKey(obj, key);
    // Tested before the key is interned or the amount encoded, so a failed increment leaves no
    // trace.
    const auto& counters = withCounter(d.ops, visible);
    ChangeOp op;
    op.obj = d.ops.object(obj).id;
    op.isMapKey = true;
    op.action = detail::kIncrement;
    // The amount is stored as a plain signed integer, not as a counter, and may be negative.
    op.value = d.encode(ScalarValue::integer(by));
    d.localOp(op, counters, d.ops.keys.intern(key, d.ops.arena));
}

// ---- lists and text

std::size_t Document::length(const ObjId& obj) const {
    // For a sequence this counts visible elements, so a text's length is not its size in bytes.
    // For a map it counts the keys that forEachVisibleKey reports.
    std::uint32_t idx = impl_->objectIndex(obj);
    if (impl_->ops.isSequence(idx))
        return impl_->elements(idx).size();
    std::size_t n = 0;
    impl_->forEachVisibleKey(idx, [&](std::uint32_t, std::uint32_t) { ++n; });
    return n;
}

namespace {

// An element located in its object: begin and end are a half-open range of positions in the
// object's operation list. Applying an operation may shift those positions, so use an Element
// before the next edit and do not keep it.
struct Element {
    std::uint32_t obj;
    std::size_t begin, end;
};

Element elementAt(const Document::Impl& d, const ObjId& list, std::size_t index, bool allowEnd) {
    std::uint32_t obj = d.seqObject(list);
    auto elems = d.elements(obj);
    // With allowEnd, an index equal to the length is accepted and gives an empty range at the end
    // of the list. Without it, a list of 3 takes indexes 0 to 2.
    if (index > elems.size() || (index == elems.size() && !allowEnd))
        throw Error("index " + std::to_string(index) + " out of range (length " +
                    std::to_string(elems.size()) + ")");
    if (index == elems.size())
        return {obj, d.ops.object(obj).ops.size(), d.ops.object(obj).ops.size()};
    return {obj, elems[index].first, elems[index].second};
}

// An element is named by the id of the operation that inserted it, the first in its range. This id
// stays the same when the value is overwritten later. The range must not be empty.
Id elementId(const Document::Impl& d, const Element& e) {
    return d.ops.op(d.ops.object(e.obj).ops[e.begin]).id();
}

// The element id an insert at `index` goes after: HEAD or the previous visible element.
Id insertKey(const Document::Impl& d, std::uint32_t obj, std::size_t index) {
    auto elems = d.elements(obj);
    // An index equal to the length is valid here and appends: a list of 3 accepts 0 to 3.
    if (index > elems.size())
        throw Error("index " + std::to_string(index) + " out of range (length " +
                    std::to_string(elems.size()) + ")");
    if (index == 0)
        return Id{};
    return d.ops.op(d.ops.object(obj).ops[elems[index - 1].first]).id();
}

} // namespace

std::optional<Value> Document::get(const ObjId& list, std::size_t index) const {
    std::uint32_t obj = impl_->seqObject(list);
    auto elems = impl_->elements(obj);
    // Reading past the end gives no value, while the editing calls throw for the same index.
    if (index >= elems.size())
        return std::nullopt;
    auto visible = impl_->visibleInRange(obj, elems[index].first, elems[index].second);
    // elements lists only elements with something visible, so there is a last entry to take.
    return impl_->valueOf(visible.back());
}

std::vector<Value> Document::getAll(const ObjId& list, std::size_t index) const {
    std::uint32_t obj = impl_->seqObject(list);
    auto elems = impl_->elements(obj);
    std::vector<Value> out;
    if (index >= elems.size())
        return out;
    for (std::uint32_t idx : impl_->visibleInRange(obj, elems[index].first, elems[index].second))
        out.push_back(impl_->valueOf(idx));
    return out;
}

std::vector<Value> Document::items(const ObjId& list) const {
    std::uint32_t obj = impl_->seqObject(list);
    std::vector<Value> out;
    // The ranges are computed once for the whole walk; calling get for each index would rebuild
    // them every time.
    for (auto [b, e] : impl_->elements(obj))
        out.push_back(impl_->valueOf(impl_->visibleInRange(obj, b, e).back()));
    return out;
}

void Document::insert(const ObjId& list, std::size_t index, const ScalarValue& value) {
    Impl& d = *impl_;
    std::uint32_t obj = d.seqObject(list);
    ChangeOp op;
    op.obj = d.ops.object(obj).id;
    op.elem = insertKey(d, obj, index);
    op.insert = true;
    op.action = detail::kSet;
    op.value = d.encode(value);
    // A new element replaces nothing, hence no predecessors.
    d.localOp(op, {}, 0);
}

ObjId Document::insertObject(const ObjId& list, std::size_t index, ObjType type) {
    Impl& d = *impl_;
    std::uint32_t obj = d.seqObject(list);
    ChangeOp op;
    op.obj = d.ops.object(obj).id;
    op.elem = insertKey(d, obj, index);
    op.insert = true;
    op.action = makeAction(type);
    return ObjId(d.publicId(d.localOp(op, {}, 0)));
}

void Document::put(const ObjId& list, std::size_t index, const ScalarValue& value) {
    Impl& d = *impl_;
    Element e = elementAt(d, list, index, false);
    ChangeOp op;
    op.obj = d.ops.object(e.obj).id;
    // Naming the existing element without setting op.insert makes this an overwrite in place; the
    // indexes of other elements do not change.
    op.elem = elementId(d, e);
    d.putScalar(op, d.visibleInRange(e.obj, e.begin, e.end), value, 0);
}

ObjId Document::putObject(const ObjId& list, std::size_t index, ObjType type) {
    Impl& d = *impl_;
    Element e = elementAt(d, list, index, false);
    ChangeOp op;
    op.obj = d.ops.object(e.obj).id;
    op.elem = elementId(d, e);
    op.action = makeAction(type);
    return ObjId(d.publicId(d.localOp(op, d.visibleInRange(e.obj, e.begin, e.end), 0)));
}

void Document::remove(const ObjId& list, std::size_t index) {
    Impl& d = *impl_;
    // An index out of range throws here, whereas removing an absent map key does nothing.
    Element e = elementAt(d, list, index, false);
    ChangeOp op;
    op.obj = d.ops.object(e.obj).id;
    op.elem = elementId(d, e);
    op.action = detail::kDelete;
    // All visible operations are named, conflicting ones included; one left out would stay visible
    // and keep the element in the list.
    d.localOp(op, d.visibleInRange(e.obj, e.begin, e.end), 0);
}

void Document::increment(const ObjId& list, std::size_t index, std::int64_t by) {
    Impl& d = *impl_;
    Element e = elementAt(d, list, index, false);
    auto visible = d.visibleInRange(e.obj, e.begin, e.end);
    const auto& counters = withCounter(d.ops, visible);
    ChangeOp op;
    op.obj = d.ops.object(e.obj).id;
    op.elem = elementId(d, e);
    op.action = detail::kIncrement;
    op.value = d.encode(ScalarValue::integer(by));
    d.localOp(op, counters, 0);
}

std::string Document::text(const ObjId& textObj) const {
    // An element that is not a string (a block marker's map, or any other value) reads as
    // U+FFFC, as the reference reads it, so that the string's length and the indexes agree.
    static constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";
    std::string out;
    // In a conflict items gives the winner alone, so each visible element adds one piece. The
    // elements "a", a map and "b" read as "a", U+FFFC, "b".
    for (const Value& v : items(textObj)) {
        if (v.isScalar() && v.scalar().kind() == ScalarKind::Str)
            out += v.scalar().asStr();
        else
            out += kObjectReplacement;
    }
    return out;
}

void Document::spliceText(const ObjId& textObj, std::size_t index, std::size_t deleteCount,
                          std::string_view text) {
    Impl& d = *impl_;
    std::uint32_t obj = d.seqObject(textObj);
    auto elems = d.elements(obj);
    // Written as a subtraction because index + deleteCount could overflow; the first test keeps
    // the subtraction from going below zero. With length 5 and index 3, up to 2 elements can be
    // deleted.
    if (index > elems.size() || deleteCount > elems.size() - index)
        throw Error("splice out of range");
    // The whole text is checked before the first operation, so bad input changes nothing, and the
    // loop below can trust each lead byte to give the right length.
    if (!codec::isValidUtf8(text))
        throw Error("string is not valid UTF-8");
    // Remember the elements to delete before inserting: inserts come first, as the reference does.
    std::vector<std::pair<Id, std::vector<std::uint32_t>>> doomed;
    // Ids and op set indexes are saved instead of positions, because the inserts below shift
    // positions in the object's list.
    for (std::size_t i = index; i < index + deleteCount; ++i)
        doomed.emplace_back(d.ops.op(d.ops.object(obj).ops[elems[i].first]).id(),
                            d.visibleInRange(obj, elems[i].first, elems[i].second));
    Id after = index == 0 ? Id{} : d.ops.op(d.ops.object(obj).ops[elems[index - 1].first]).id();
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto lead = static_cast<unsigned char>(text[pos]);
        // Each code point becomes an element of its own, sized by its lead byte: "é" is C3 A9, and
        // C3 is below E0, so 2 bytes are taken.
        std::size_t len = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        ChangeOp op;
        op.obj = d.ops.object(obj).id;
        op.elem = after;
        op.insert = true;
        op.action = detail::kSet;
        op.value = d.encode(ScalarValue::str(std::string(text.substr(pos, len))));
        // The next character is placed after the one just inserted, which keeps the text in order;
        // otherwise all of them would be keyed to the same element.
        after = d.localOp(op, {}, 0);
        pos += len;
    }
    for (auto& [elem, visible] : doomed) {
        ChangeOp op;
        op.obj = d.ops.object(obj).id;
        op.elem = elem;
        op.action = detail::kDelete;
        d.localOp(op, visible, 0);
    }
}

} // namespace automerge

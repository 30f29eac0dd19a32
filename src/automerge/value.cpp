/*
 * Builds and reads the scalar values and the value-or-object pairs of the document model. The
 * static makers set a kind and fill the one storage field belonging to it; the accessors check the
 * kind and throw before they touch that field. Several kinds share a field, so the kind alone says
 * what the stored number or bytes mean. Value adds the operation id and an optional object type,
 * whose presence decides between object and scalar.
 */
#include "automerge/value.h"

#include "automerge/error.h"

namespace automerge {

namespace {

// Throws on every path, so an accessor's return line is reached only when the kind matches.
// asUint() on a text gives "value is not a uint".
[[noreturn]] void wrongKind(const char* wanted) {
    throw Error(std::string("value is not a ") + wanted);
}

} // namespace

ScalarValue ScalarValue::boolean(bool v) {
    ScalarValue s;
    s.kind_ = ScalarKind::Boolean;
    // Kept as 0 or 1 in the signed field, which lets the default case of operator== compare
    // booleans too.
    s.int_ = v;
    return s;
}

ScalarValue ScalarValue::uint(std::uint64_t v) {
    ScalarValue s;
    s.kind_ = ScalarKind::Uint;
    s.uint_ = v;
    return s;
}

ScalarValue ScalarValue::integer(std::int64_t v) {
    ScalarValue s;
    s.kind_ = ScalarKind::Int;
    s.int_ = v;
    return s;
}

ScalarValue ScalarValue::f64(double v) {
    ScalarValue s;
    s.kind_ = ScalarKind::F64;
    s.f64_ = v;
    return s;
}

ScalarValue ScalarValue::str(std::string v) {
    ScalarValue s;
    s.kind_ = ScalarKind::Str;
    s.data_ = std::move(v);
    return s;
}

ScalarValue ScalarValue::bytes(std::vector<std::uint8_t> v) {
    ScalarValue s;
    s.kind_ = ScalarKind::Bytes;
    // Raw bytes go into the string field that texts use; a std::string holds zero bytes as well.
    s.data_.assign(v.begin(), v.end());
    return s;
}

ScalarValue ScalarValue::counter(std::int64_t v) {
    ScalarValue s;
    s.kind_ = ScalarKind::Counter;
    s.int_ = v;
    return s;
}

ScalarValue ScalarValue::timestamp(std::int64_t ms) {
    ScalarValue s;
    s.kind_ = ScalarKind::Timestamp;
    s.int_ = ms;
    return s;
}

ScalarValue ScalarValue::unknown(std::uint8_t typeCode, std::vector<std::uint8_t> raw) {
    // Both ends are included: 10 and 15 pass, 9 and 16 throw.
    if (typeCode < 10 || typeCode > 15)
        throw Error("unknown value type codes are 10 to 15");
    ScalarValue s;
    s.kind_ = ScalarKind::Unknown;
    s.typeCode_ = typeCode;
    s.data_.assign(raw.begin(), raw.end());
    return s;
}

bool ScalarValue::asBool() const {
    if (kind_ != ScalarKind::Boolean)
        wrongKind("boolean");
    return int_ != 0;
}

std::uint64_t ScalarValue::asUint() const {
    if (kind_ != ScalarKind::Uint)
        wrongKind("uint");
    return uint_;
}

std::int64_t ScalarValue::asInt() const {
    if (kind_ != ScalarKind::Int)
        wrongKind("int");
    return int_;
}

double ScalarValue::asF64() const {
    if (kind_ != ScalarKind::F64)
        wrongKind("f64");
    return f64_;
}

const std::string& ScalarValue::asStr() const {
    if (kind_ != ScalarKind::Str)
        wrongKind("string");
    // A reference into this value, valid only while the value lives and is unchanged.
    return data_;
}

std::vector<std::uint8_t> ScalarValue::asBytes() const {
    if (kind_ != ScalarKind::Bytes && kind_ != ScalarKind::Unknown)
        wrongKind("byte string");
    return {data_.begin(), data_.end()};
}

std::int64_t ScalarValue::asCounter() const {
    if (kind_ != ScalarKind::Counter)
        wrongKind("counter");
    return int_;
}

std::int64_t ScalarValue::asTimestamp() const {
    if (kind_ != ScalarKind::Timestamp)
        wrongKind("timestamp");
    return int_;
}

std::uint8_t ScalarValue::unknownTypeCode() const {
    if (kind_ != ScalarKind::Unknown)
        wrongKind("value of unknown type");
    return typeCode_;
}

bool operator==(const ScalarValue& a, const ScalarValue& b) {
    // Kinds are compared first, so uint 5, int 5 and counter 5 all differ.
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case ScalarKind::Null:
        return true;
    case ScalarKind::Uint:
        return a.uint_ == b.uint_;
    case ScalarKind::F64:
        // Numeric comparison: 0.0 equals -0.0, and a NaN is unequal even to itself.
        return a.f64_ == b.f64_;
    case ScalarKind::Str:
    case ScalarKind::Bytes:
        return a.data_ == b.data_;
    case ScalarKind::Unknown:
        return a.typeCode_ == b.typeCode_ && a.data_ == b.data_;
    default:
        // Boolean, Int, Counter and Timestamp all live in int_. A new kind stored elsewhere needs
        // its own case.
        return a.int_ == b.int_;
    }
}

Value Value::scalar(OpId id, ScalarValue v) {
    Value out;
    out.id_ = std::move(id);
    out.scalar_ = std::move(v);
    return out;
}

Value Value::object(OpId id, ObjType type) {
    Value out;
    out.id_ = std::move(id);
    // Setting the type is what makes this an object; scalar_ stays null and scalar() refuses to
    // return it.
    out.objType_ = type;
    return out;
}

ObjType Value::objType() const {
    if (!objType_)
        throw Error("value is not an object");
    return *objType_;
}

ObjId Value::objId() const {
    if (!objType_)
        throw Error("value is not an object");
    // An object is identified by the operation that made it, so its id is built from id_.
    return ObjId(id_);
}

const ScalarValue& Value::scalar() const {
    if (objType_)
        throw Error("value is an object, not a scalar");
    return scalar_;
}

} // namespace automerge

#pragma once

#include "automerge/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace automerge {

// Every value kind of the format. Kinds the engine does not interpret (type codes 10..15)
// are kept as Unknown with their raw bytes so they are written back unchanged.
enum class ScalarKind : std::uint8_t {
    Null,
    Boolean,
    Uint,
    Int,
    F64,
    Str,
    Bytes,
    Counter,
    Timestamp,
    Unknown
};

class ScalarValue {
public:
    ScalarValue() = default; // null

    static ScalarValue null() { return {}; }
    static ScalarValue boolean(bool v);
    static ScalarValue uint(std::uint64_t v);
    static ScalarValue integer(std::int64_t v);
    static ScalarValue f64(double v);
    static ScalarValue str(std::string v);
    static ScalarValue bytes(std::vector<std::uint8_t> v);
    static ScalarValue counter(std::int64_t v);
    static ScalarValue timestamp(std::int64_t millisecondsSinceEpoch);
    // typeCode must be 10..15 (Error otherwise).
    static ScalarValue unknown(std::uint8_t typeCode, std::vector<std::uint8_t> raw);

    ScalarKind kind() const { return kind_; }
    bool isNull() const { return kind_ == ScalarKind::Null; }

    // Each accessor throws Error when the kind does not match.
    bool asBool() const;
    std::uint64_t asUint() const;
    std::int64_t asInt() const; // Int
    double asF64() const;
    const std::string& asStr() const;
    std::vector<std::uint8_t> asBytes() const; // Bytes and Unknown (raw bytes)
    std::int64_t asCounter() const;            // current value: start plus increments
    std::int64_t asTimestamp() const;          // milliseconds since 1970-01-01T00:00:00Z
    std::uint8_t unknownTypeCode() const;

    // Same kind and same value (floats compare as numbers).
    friend bool operator==(const ScalarValue& a, const ScalarValue& b);

private:
    ScalarKind kind_ = ScalarKind::Null;
    std::uint8_t typeCode_ = 0;
    std::int64_t int_ = 0;
    std::uint64_t uint_ = 0;
    double f64_ = 0;
    std::string data_; // string text, or raw bytes for Bytes / Unknown
};

// What a key or list element holds: a scalar, or a nested object.
class Value {
public:
    static Value scalar(OpId id, ScalarValue v);
    static Value object(OpId id, ObjType type);

    bool isObject() const { return objType_.has_value(); }
    bool isScalar() const { return !objType_.has_value(); }
    // The id of the operation that wrote the value; for an object also its ObjId.
    const OpId& opId() const { return id_; }
    ObjType objType() const;           // Error unless isObject()
    ObjId objId() const;               // Error unless isObject()
    const ScalarValue& scalar() const; // Error unless isScalar()

private:
    OpId id_;
    std::optional<ObjType> objType_;
    ScalarValue scalar_;
};

} // namespace automerge

#pragma once

// A small JSON reader and writer for the command-line tool (the engine itself has no JSON).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace automerge::tool {

class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Json() = default;
    static Json parse(std::string_view text); // throws std::runtime_error with the position

    static Json null() { return {}; }
    static Json boolean(bool b);
    static Json integer(std::int64_t v);
    static Json unsignedInteger(std::uint64_t v);
    static Json number(double v);
    static Json numberLiteral(std::string text); // text must be a JSON number
    static Json string(std::string s);
    static Json array();
    static Json object();

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isString() const { return type_ == Type::String; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    bool asBool() const;
    std::int64_t asInt() const; // exact for integers written without fraction or exponent
    std::uint64_t asUint() const;
    double asDouble() const;
    const std::string& asString() const;
    const std::vector<Json>& items() const;
    const std::vector<std::pair<std::string, Json>>& members() const;

    // Object member, or nullptr.
    const Json* find(std::string_view key) const;
    const Json& at(std::string_view key) const; // throws when missing

    Json& push(Json v);                 // arrays
    Json& set(std::string key, Json v); // objects, keeps insertion order

    std::string dump() const;

private:
    void write(std::string& out) const;

    Type type_ = Type::Null;
    bool bool_ = false;
    std::string text_; // string value, or the number's literal text
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> members_;
};

} // namespace automerge::tool

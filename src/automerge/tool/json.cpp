/*
 * Turns JSON text into a tree of values and writes such a tree back out as compact text. Parsing
 * is recursive descent with a single cursor, and the tree is built through the same factories,
 * push() and set() that code assembling values by hand can use. A number is held as its text
 * rather than as a double, so its digits and spelling survive from input to output, and conversion
 * waits until an accessor asks for a type. Object members stay in the order they were added. Bad
 * syntax and typed reads of the wrong kind both throw std::runtime_error.
 */
#include "json.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace automerge::tool {

namespace {

// Shared state is the cursor pos_, which never passes the end of s_; each method starts at the
// cursor and leaves it just behind what it read. The parser holds a view, so the text must outlive
// it.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Space behind the value is allowed but nothing else is: "1 2" fails at offset 2.
    Json document() {
        Json v = value(0);
        skipSpace();
        if (pos_ != s_.size())
            fail("trailing characters");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
    }
    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    // Moves the cursor only on a match. Near the end substr() yields a shorter piece, which simply
    // compares unequal, so no length check is needed. It matches a prefix: for "truex" it takes
    // "true", and the caller then fails on the "x".
    bool consume(std::string_view word) {
        if (s_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }
    // Picks the kind of value by its first character and recurses for nested ones. The depth limit
    // bounds the recursion, so deeply nested input gives an error instead of exhausting the stack.
    // The outermost value has depth 0, so a value at depth 200 is still read and one at 201 fails.
    Json value(int depth) {
        if (depth > 200)
            fail("nesting too deep");
        skipSpace();
        if (pos_ >= s_.size())
            fail("unexpected end");
        char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            Json obj = Json::object();
            skipSpace();
            // The closing brace is accepted here for an empty object, and later only straight
            // after a member. After a comma the loop insists on a key, so {"a":1,} fails.
            if (consume("}"))
                return obj;
            for (;;) {
                skipSpace();
                if (pos_ >= s_.size() || s_[pos_] != '"')
                    fail("expected a key");
                std::string key = string();
                skipSpace();
                if (!consume(":"))
                    fail("expected ':'");
                obj.set(std::move(key), value(depth + 1));
                skipSpace();
                if (consume("}"))
                    return obj;
                if (!consume(","))
                    fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            ++pos_;
            Json arr = Json::array();
            skipSpace();
            // As with objects, this covers the empty array alone; in [1,] the bracket after the
            // comma reaches number() and fails there.
            if (consume("]"))
                return arr;
            for (;;) {
                arr.push(value(depth + 1));
                skipSpace();
                if (consume("]"))
                    return arr;
                if (!consume(","))
                    fail("expected ',' or ']'");
            }
        }
        if (c == '"')
            return Json::string(string());
        if (consume("true"))
            return Json::boolean(true);
        if (consume("false"))
            return Json::boolean(false);
        if (consume("null"))
            return Json::null();
        // Whatever matched nothing above ends up here, so a stray character is reported by
        // number() as unexpected.
        return number();
    }
    // Collects a run of characters that may occur in a number, then lets from_chars judge it:
    // "1-2" is collected whole, but conversion stops after the 1 and the leftover makes it fail.
    // The letters of "inf" and "nan", which from_chars would accept, are never collected.
    Json number() {
        std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-')
            ++pos_;
        bool any = false;
        while (pos_ < s_.size() &&
               (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' || s_[pos_] == 'e' ||
                s_[pos_] == 'E' || s_[pos_] == '+' || s_[pos_] == '-')) {
            ++pos_;
            any = true;
        }
        if (!any)
            fail("unexpected character");
        std::string text(s_.substr(start, pos_ - start));
        // Needed for the check alone; the text is what gets stored. A value beyond the range of
        // double, such as 1e999, sets ec and is rejected too.
        double d;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        if (ec != std::errc() || p != text.data() + text.size())
            fail("bad number");
        return Json::numberLiteral(std::move(text));
    }
    // Encodes one code point in one to four bytes: 0xe9 takes the second branch and becomes 0xc3
    // 0xa9.
    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        }
    }
    // Reads exactly four hex digits, shifting the earlier ones up by four bits each time: "00e9"
    // gives 0xe9.
    std::uint32_t hex4() {
        if (pos_ + 4 > s_.size())
            fail("bad escape");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                fail("bad escape");
        }
        return v;
    }
    // The cursor must be on the opening quote, which both callers have checked. Bytes outside
    // escapes are copied unchanged; this is fine for UTF-8, whose multibyte sequences never
    // contain the byte of a quote or backslash.
    std::string string() {
        ++pos_; // opening quote
        std::string out;
        for (;;) {
            if (pos_ >= s_.size())
                fail("unterminated string");
            char c = s_[pos_++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= s_.size())
                fail("bad escape");
            char e = s_[pos_++];
            switch (e) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                std::uint32_t cp = hex4();
                if (cp >= 0xd800 && cp < 0xdc00 && s_.substr(pos_, 2) == "\\u") {
                    pos_ += 2;
                    std::uint32_t low = hex4();
                    if (low < 0xdc00 || low > 0xdfff)
                        fail("bad surrogate pair");
                    cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                fail("bad escape");
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

} // namespace

Json Json::parse(std::string_view text) {
    return Parser(text).document();
}

Json Json::boolean(bool b) {
    Json j;
    j.type_ = Type::Bool;
    j.bool_ = b;
    return j;
}

Json Json::integer(std::int64_t v) {
    return numberLiteral(std::to_string(v));
}
Json Json::unsignedInteger(std::uint64_t v) {
    return numberLiteral(std::to_string(v));
}

// JSON has no notation for infinity or NaN, so these become null. For the rest to_chars writes the
// shortest text that reads back as the same double, which fits well within the buffer.
Json Json::number(double v) {
    if (!std::isfinite(v))
        return null();
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return numberLiteral(std::string(buf, p));
}

// The text is stored unchecked and later written verbatim, so the caller must pass a valid JSON
// number.
Json Json::numberLiteral(std::string text) {
    Json j;
    j.type_ = Type::Number;
    j.text_ = std::move(text);
    return j;
}

Json Json::string(std::string s) {
    Json j;
    j.type_ = Type::String;
    j.text_ = std::move(s);
    return j;
}

Json Json::array() {
    Json j;
    j.type_ = Type::Array;
    return j;
}

Json Json::object() {
    Json j;
    j.type_ = Type::Object;
    return j;
}

namespace {
[[noreturn]] void typeError(const char* wanted) {
    throw std::runtime_error(std::string("JSON: expected ") + wanted);
}
} // namespace

bool Json::asBool() const {
    if (type_ != Type::Bool)
        typeError("a boolean");
    return bool_;
}

// Tries the text as a plain integer first, which is exact for all 64 bits. Spellings such as "1e3"
// or "2.0" leave characters over and go through double, giving 1000 and 2; "2.5" throws because it
// has a fraction.
std::int64_t Json::asInt() const {
    if (type_ != Type::Number)
        typeError("a number");
    std::int64_t v;
    auto [p, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
    if (ec == std::errc() && p == text_.data() + text_.size())
        return v;
    double d = asDouble();
    if (d != std::trunc(d) || d < -9.3e18 || d > 9.3e18)
        typeError("an integer");
    return static_cast<std::int64_t>(d);
}

// Reading as unsigned first keeps values above the signed maximum exact. Text with a minus sign or
// an exponent falls through to asInt(), where "1e3" gives 1000 and "-5" is then refused.
std::uint64_t Json::asUint() const {
    if (type_ != Type::Number)
        typeError("a number");
    std::uint64_t v;
    auto [p, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
    if (ec == std::errc() && p == text_.data() + text_.size())
        return v;
    std::int64_t i = asInt();
    if (i < 0)
        typeError("an unsigned integer");
    return static_cast<std::uint64_t>(i);
}

double Json::asDouble() const {
    if (type_ != Type::Number)
        typeError("a number");
    double d = 0;
    std::from_chars(text_.data(), text_.data() + text_.size(), d);
    return d;
}

const std::string& Json::asString() const {
    if (type_ != Type::String)
        typeError("a string");
    return text_;
}

const std::vector<Json>& Json::items() const {
    if (type_ != Type::Array)
        typeError("an array");
    return items_;
}

const std::vector<std::pair<std::string, Json>>& Json::members() const {
    if (type_ != Type::Object)
        typeError("an object");
    return members_;
}

// Searches linearly and returns the first match if a key was added twice. A non-object gives
// nullptr instead of throwing, so at() reports a missing member for it. A member whose value is
// null is still found.
const Json* Json::find(std::string_view key) const {
    if (type_ != Type::Object)
        return nullptr;
    for (const auto& [k, v] : members_)
        if (k == key)
            return &v;
    return nullptr;
}

const Json& Json::at(std::string_view key) const {
    const Json* v = find(key);
    if (!v)
        throw std::runtime_error("JSON: missing member '" + std::string(key) + "'");
    return *v;
}

// The returned reference lets the caller go on filling the new element, but the next push() may
// move the elements and leave it dangling.
Json& Json::push(Json v) {
    items_.push_back(std::move(v));
    return items_.back();
}

// Appends without looking for an existing key, so duplicates are kept and dump() writes them all.
// As with push(), the reference holds until the next addition.
Json& Json::set(std::string key, Json v) {
    members_.emplace_back(std::move(key), std::move(v));
    return members_.back().second;
}

std::string Json::dump() const {
    std::string out;
    write(out);
    return out;
}

namespace {

void writeString(std::string& out, const std::string& s) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out.push_back(hex[(c >> 4) & 15]);
                out.push_back(hex[c & 15]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

} // namespace

// Appends to one shared string while recursing, so nested values need no temporary strings. No
// spaces or line breaks are added.
void Json::write(std::string& out) const {
    switch (type_) {
    case Type::Null:
        out += "null";
        break;
    case Type::Bool:
        out += bool_ ? "true" : "false";
        break;
    case Type::Number:
        out += text_;
        break;
    case Type::String:
        writeString(out, text_);
        break;
    case Type::Array:
        out.push_back('[');
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (i)
                out.push_back(',');
            items_[i].write(out);
        }
        out.push_back(']');
        break;
    case Type::Object:
        out.push_back('{');
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (i)
                out.push_back(',');
            writeString(out, members_[i].first);
            out.push_back(':');
            members_[i].second.write(out);
        }
        out.push_back('}');
        break;
    }
}

} // namespace automerge::tool

/*
 * Writes requests and replies as one-line JSON objects and reads them back. Encoding adds members
 * through appendMember(), which quotes and escapes each text; decoding runs a JsonReader that
 * passes each member to a callback, and the result is checked once the line has been read. Both
 * directions use sequenceLength() to judge UTF-8, but they treat bad bytes differently: the writer
 * replaces them, the reader gives up the line. Decoding ignores members with unknown names and
 * returns nothing when the line cannot be used.
 */
#include "launcher/CommandRequest.h"

#include <cstdint>
#include <utility>

namespace quorva::launcher {

namespace {

// Stands in for bad bytes when writing, and for half a surrogate pair when reading.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Writes a code point as one to four UTF-8 bytes: the lead byte takes the top bits and each
// following byte six more. U+00E9 becomes C3 A9. Surrogates must be filtered out by the caller.
void appendCodePoint(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there starts none.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    // char may be signed, so bytes are converted before they are compared with values from 0x80
    // up.
    const auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The range allowed for the second byte. Some lead bytes narrow it, while later bytes always
    // use 0x80 to 0xBF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the following bytes are read, or a sequence cut off at the end would be
    // read past the text.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            // Each bad byte is replaced on its own: a three-byte sequence cut after two bytes
            // gives two replacement characters.
            out += replacementCharacter;
            ++at;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        const char c = text[at++];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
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
        default:
            if (std::uint8_t(c) < 0x20) {
                out += "\\u00";
                out += hex[std::uint8_t(c) >> 4];
                out += hex[std::uint8_t(c) & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendMember(std::string& out, std::string_view key, std::string_view value) {
    // `out` already holds the opening brace, so a length above 1 means that a member has been
    // written and a comma is due.
    if (out.size() > 1)
        out += ',';
    appendJsonString(out, key);
    out += ':';
    appendJsonString(out, value);
}

// A member's value as the lines use them: a text, null, or anything else (passed over).
struct JsonValue {
    enum class Kind { text, null, other };
    Kind kind = Kind::other;
    std::string text;
};

// Reads the one JSON object of a line. Members other than texts are skipped whatever they hold.
// Lenient where a hand-written line may be: control characters and unknown escapes in a text stand
// for themselves. A text that is not UTF-8 makes the line unreadable.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // Calls member(key, value) for each member; false when the line is not one whole object.
    template <typename Member> bool object(Member member) {
        if (!take('{'))
            return false;
        // An empty object is whole and calls no member.
        if (take('}'))
            return atEnd();
        do {
            std::string key;
            if (!string(key) || !take(':'))
                return false;
            // Moves to the value itself, so that peek() sees its first character and the slice
            // compared with "null" has no leading space.
            skipSpace();
            JsonValue value;
            if (peek() == '"') {
                if (!string(value.text))
                    return false;
                value.kind = JsonValue::Kind::text;
            } else {
                const std::size_t start = m_at;
                if (!skipValue(0))
                    return false;
                if (m_text.substr(start, m_at - start) == "null")
                    value.kind = JsonValue::Kind::null;
            }
            // Called while the rest of the line is still unread. Callers must drop what they
            // collected when object() returns false.
            member(key, std::move(value));
        } while (take(','));
        // Text after the closing brace makes the line unreadable. A trailing comma fails earlier,
        // as a key must follow it.
        return take('}') && atEnd();
    }

private:
    // Bounds the recursion of skipValue(), so a deeply nested line cannot use up the stack.
    static constexpr int maxDepth = 64;

    void skipSpace() {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    // Skips space before looking, and that space stays skipped even when the character is not
    // there. Text inside quotes must therefore be read without it.
    bool take(char c) {
        skipSpace();
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }
    bool atEnd() {
        skipSpace();
        return m_at == m_text.size();
    }

    // Reads exactly four digits, four bits each: "00e9" gives 0xE9. On failure the position may be
    // in the middle of the digits, which is harmless since the callers then give up the line.
    bool hex4(std::uint32_t& value) {
        if (m_at + 4 > m_text.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= std::uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Appends to `out` without clearing it, so callers pass an empty text. It succeeds only at the
    // closing quote.
    bool string(std::string& out) {
        if (!take('"'))
            return false;
        while (m_at < m_text.size()) {
            if (const std::size_t length = sequenceLength(m_text, m_at); length > 1) {
                out.append(m_text.substr(m_at, length));
                m_at += length;
                continue;
            } else if (length == 0) {
                return false;
            }
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            switch (m_text[m_at++]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t code = 0;
                if (!hex4(code))
                    return false;
                if (code >= 0xD800 && code <= 0xDBFF && m_text.substr(m_at, 2) == "\\u") {
                    const std::size_t before = m_at;
                    m_at += 2;
                    std::uint32_t low = 0;
                    if (!hex4(low))
                        return false;
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_at = before;
                }
                // A half without its partner has no valid UTF-8 form.
                if (code >= 0xD800 && code <= 0xDFFF)
                    out += replacementCharacter;
                else
                    appendCodePoint(out, code);
                break;
            }
            default:
                // An escape JSON does not know stands for the character itself.
                out += m_text[m_at - 1];
            }
        }
        return false;
    }

    bool skipValue(int depth) {
        if (depth > maxDepth)
            return false;
        skipSpace();
        const char c = peek();
        if (c == '"') {
            // The text is thrown away but still read in full, so bad UTF-8 in a skipped member
            // also makes the line unreadable.
            std::string ignored;
            return string(ignored);
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            // The opening bracket is at the current position, as space was skipped before peek().
            ++m_at;
            if (take(close))
                return true;
            do {
                if (c == '{') {
                    std::string key;
                    if (!string(key) || !take(':'))
                        return false;
                }
                if (!skipValue(depth + 1))
                    return false;
            } while (take(','));
            return take(close);
        }
        // A number or a literal: the characters that may make one up.
        const std::size_t start = m_at;
        while (m_at < m_text.size() &&
               std::string_view("+-.0123456789eEtruefalsn").find(m_text[m_at]) != std::string_view::npos)
            ++m_at;
        // At least one character is needed, so a member with nothing after its colon fails. Only
        // the characters are checked, not whether they form a valid number or literal.
        return m_at > start;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

// Members that are not set are left out instead of written as null, while an empty text is written
// and stays distinct from a missing one.
std::string CommandRequest::encoded() const {
    std::string out = "{";
    for (const auto& [value, name] : kinds) {
        if (value == kind)
            appendMember(out, "intent", name);
    }
    if (tagName)
        appendMember(out, "tagName", *tagName);
    if (comment)
        appendMember(out, "comment", *comment);
    if (tagId)
        appendMember(out, "tagId", *tagId);
    if (kind == Kind::stopTimerFromWidget)
        appendMember(out, "timerId", timerId);
    // The line feed ends the message, and decode() skips it as trailing space.
    out += "}\n";
    return out;
}

std::optional<CommandRequest> CommandRequest::decode(std::string_view line) {
    std::optional<std::string_view> intent;
    std::optional<std::string> timerId;
    CommandRequest request;
    bool otherKind = false;
    // Takes a text, and treats null like a missing member. A number, boolean, array or object
    // marks the whole request as unusable, even when a later member of the same name holds a text.
    const auto text = [&](std::optional<std::string>& into, JsonValue& value) {
        if (value.kind == JsonValue::Kind::other)
            otherKind = true;
        into = value.kind == JsonValue::Kind::text ? std::optional(std::move(value.text)) : std::nullopt;
    };
    JsonReader reader(line);
    const bool whole = reader.object([&](const std::string& key, JsonValue value) {
        if (key == "intent") {
            // Cleared first, so that with a repeated intent the last one counts; an unknown name
            // or a value that is not a text leaves it empty and the line is refused.
            intent.reset();
            for (const auto& [kind, name] : kinds) {
                if (value.kind == JsonValue::Kind::text && value.text == name) {
                    request.kind = kind;
                    intent = name;
                }
            }
        } else if (key == "tagName") {
            text(request.tagName, value);
        } else if (key == "comment") {
            text(request.comment, value);
        } else if (key == "tagId") {
            text(request.tagId, value);
        } else if (key == "timerId") {
            text(timerId, value);
        }
    });
    if (!whole || !intent || otherKind)
        return std::nullopt;
    // A missing timer id becomes an empty text, whatever the kind of the request.
    request.timerId = timerId.value_or(std::string());
    return request;
}

std::string CommandReply::encoded() const {
    std::string out = "{";
    // `succeeded` is looked at first, so `kept` matters only for a reply that did not succeed.
    appendMember(out, succeeded ? "result" : kept ? "kept" : "error", text);
    out += "}\n";
    return out;
}

std::optional<CommandReply> CommandReply::decode(std::string_view line) {
    std::optional<std::string> result;
    std::optional<std::string> kept;
    std::optional<std::string> error;
    bool otherKind = false;
    JsonReader reader(line);
    const bool whole = reader.object([&](const std::string& key, JsonValue value) {
        if (key != "result" && key != "kept" && key != "error")
            return;
        // Null is refused here too, unlike in a request, because a reply's one member must carry a
        // text.
        otherKind = otherKind || value.kind != JsonValue::Kind::text;
        (key == "result" ? result : key == "kept" ? kept : error) = std::move(value.text);
    });
    // Exactly one of the three must be present: a line with both "result" and "error" is refused,
    // as is one with none of them.
    if (!whole || otherKind || int(result.has_value()) + int(kept.has_value()) + int(error.has_value()) != 1)
        return std::nullopt;
    if (result)
        return CommandReply{true, std::move(*result)};
    // Sets both flags the way encoded() reads them, so a kept reply goes through both directions
    // unchanged.
    if (kept)
        return CommandReply{false, std::move(*kept), true};
    return CommandReply{false, std::move(*error)};
}

} // namespace quorva::launcher

#pragma once

#include <QString>

namespace quorva {

class XmlEscaping {
public:
    // Text that is safe in element content and in double-quoted attribute values: the five markup
    // characters become entities, and characters that XML 1.0 does not allow at all (most control
    // characters, lone surrogates, U+FFFE and U+FFFF) are dropped, since no entity can carry them.
    static QString escaped(const QString& text);
    static bool isAllowed(char32_t codePoint);
};

} // namespace quorva

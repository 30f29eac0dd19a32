#pragma once

#include <QString>
#include <QtGlobal>

namespace quorva {

// The error of the tag-name rule.
class TagError {
public:
    enum class Kind { emptyName, controlCharacter };

    // Nothing visible: only spaces, line breaks, zero-width or other invisible characters.
    static TagError emptyName() { return TagError(Kind::emptyName); }
    // A control character (NUL, a line feed, a tab...) among visible ones.
    static TagError controlCharacter() { return TagError(Kind::controlCharacter); }

    Kind kind() const { return m_kind; }
    // The same text in every language.
    QString message() const;

    friend bool operator==(const TagError&, const TagError&) = default;

private:
    explicit TagError(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};

size_t qHash(const TagError& error, size_t seed = 0);

} // namespace quorva

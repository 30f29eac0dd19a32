#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace quorva {

// The 36-character text form of a UUID used in files, document keys and file names.
class UuidText {
public:
    // Upper-case hexadecimal with hyphens, no braces.
    static QString format(const QUuid& id);
    // Accepts exactly the 8-4-4-4-12 hyphenated form, in either case; no braces, no spaces.
    static std::optional<QUuid> parse(const QString& text);
};

} // namespace quorva

#include "shared/utilities/UuidText.h"

namespace quorva {

QString UuidText::format(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> UuidText::parse(const QString& text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hexDigit =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPosition ? c != u'-' : !hexDigit)
            return std::nullopt;
    }
    // The form was checked above; the all-zero UUID is a valid value, so isNull() proves nothing.
    return QUuid::fromString(text);
}

} // namespace quorva

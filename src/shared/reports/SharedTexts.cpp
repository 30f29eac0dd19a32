/*
 * Both overloads look for a stored value before adding one and return that copy; Qt's implicit
 * sharing then lets equal results use the same memory.
 */
#include "shared/reports/SharedTexts.h"

namespace quorva {

QString SharedTexts::shared(const QString& text) {
    if (const auto it = m_texts.constFind(text); it != m_texts.cend())
        return *it;
    m_texts.insert(text);
    return text;
}

QMap<QString, QString> SharedTexts::shared(const QString& key,
                                           const std::function<QMap<QString, QString>()>& make) {
    if (const auto it = m_maps.constFind(key); it != m_maps.cend())
        return *it;
    return *m_maps.insert(key, make());
}

} // namespace quorva

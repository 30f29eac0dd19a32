#include "shared/reports/NewTagCollector.h"

#include "shared/utilities/TagColorGenerator.h"
#include "shared/utilities/UnicodeText.h"

namespace quorva {

NewTagCollector::NewTagCollector(QList<Tag> existingTags) : m_existingTags(std::move(existingTags)) {
    for (const Tag& tag : m_existingTags)
        m_knownNames.insert(key(tag.name()));
}

QString NewTagCollector::key(const QString& name) {
    return UnicodeText::canonical(UnicodeText::lowercased(name));
}

void NewTagCollector::note(const QString& name) {
    const QString nameKey = key(name);
    if (m_knownNames.contains(nameKey))
        return;
    m_knownNames.insert(nameKey);
    const QString color = TagColorGenerator::color(name, m_existingTags + m_newTags);
    m_newTags.append(Tag(QUuid::createUuid(), name, color, QDateTime::currentDateTimeUtc(), false));
}

} // namespace quorva

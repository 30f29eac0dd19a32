/*
 * Gathers names that match no known tag, comparing lowercased, canonical keys. The constructor
 * seeds the key set from the existing tags, note() checks and extends that set, and newTags()
 * hands out coloured copies of what was gathered.
 */
#include "shared/reports/NewTagCollector.h"

#include "shared/models/TagColorGenerator.h"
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
    m_newTags.append(Tag(QUuid::createUuid(), name, QString(), QDateTime::currentDateTimeUtc(), false));
}

QList<Tag> NewTagCollector::newTags() const {
    QStringList names;
    names.reserve(m_newTags.size());
    for (const Tag& tag : m_newTags)
        names.append(tag.name());
    // Colours come back by position, so names must keep the order of m_newTags for colors[i] to
    // belong to tags[i].
    const QStringList colors = TagColorGenerator::colorsAddedInTurn(names, m_existingTags);
    QList<Tag> tags = m_newTags;
    for (qsizetype i = 0; i < tags.size(); ++i)
        tags[i].setColor(colors[i]);
    return tags;
}

} // namespace quorva

#pragma once

#include "shared/models/Tag.h"

#include <QList>
#include <QSet>
#include <QString>

namespace quorva {

// Gathers the tags an import names that do not exist yet. Names match without regard to case; the
// first spelling met in the file is the one created.
class NewTagCollector {
public:
    explicit NewTagCollector(QList<Tag> existingTags);

    void note(const QString& name);
    // The new tags in order of first appearance, each coloured as if it had been added to the
    // existing tags right after those before it.
    QList<Tag> newTags() const;

private:
    static QString key(const QString& name);

    QSet<QString> m_knownNames;
    QList<Tag> m_existingTags;
    QList<Tag> m_newTags; // colours are given all at once by newTags()
};

} // namespace quorva

/*
 * Chooses what a save does with a record's tag, from the typed text, the matching tag and whether
 * the present tag still exists.
 */
#include "EditorSave.h"

namespace quorva {

bool TagFieldDecision::isDeadTag(const std::optional<QUuid>& tagId, const QHash<QUuid, Tag>& knownTags,
                                 bool tagsUnavailable) {
    if (!tagId || tagsUnavailable)
        return false;
    return !knownTags.contains(*tagId);
}

TagFieldDecision TagFieldDecision::decide(const QString& fieldText, const QString& baseline,
                                          const std::optional<QUuid>& matched, bool createTag, bool dead) {
    // For text that is unchanged or leads to no tag: a live tag stays, a dead one is cleared.
    const TagFieldDecision fallback = dead ? clear() : keep();
    if (fieldText == baseline)
        return fallback;
    if (fieldText.isEmpty())
        return clear();
    if (matched)
        return use(*matched);
    if (createTag)
        return create();
    return fallback;
}

} // namespace quorva

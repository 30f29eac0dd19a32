/*
 * Feeds the tag rows of the settings sheet and runs their actions against the app state. State
 * changes lead to rebuild(), which sorts the tags anew and refreshes the footer. Row actions pass
 * through actionableTag(), so a stale row cannot act on a tag that is gone. Deletion is
 * asynchronous and reports failures through the message lines it shares with the controller.
 */
#include "app/settings/SettingsTagList.h"

#include "shared/tracking/StorageActor.h"
#include "shared/utilities/UuidText.h"

#include <QCollator>
#include <QPointer>

#include <algorithm>

namespace quorva {

SettingsTagList::SettingsTagList(AppState& state, SettingsMessages& messages, QObject* parent)
    : TagListModel(parent), m_state(state), m_messages(messages) {
    connect(&m_state, &AppState::tagsChanged, this, &SettingsTagList::rebuild);
    connect(&m_state, &AppState::tagsUnavailableChanged, this, &SettingsTagList::rebuild);
    connect(&m_state, &AppState::storageWarningsChanged, this, &SettingsTagList::rebuild);
    rebuild();
}

// Sorts a copy. Active "work" and "beta" with archived "Alpha" come out as beta, work, Alpha,
// since the archived flag is compared before the name. "Work" and "work" fold to the same text,
// and the stable sort keeps their given order.
QList<Tag> SettingsTagList::sortedTags(const QList<Tag>& tags, const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<Tag> sorted = tags;
    std::stable_sort(sorted.begin(), sorted.end(), [&collator](const Tag& a, const Tag& b) {
        if (a.isArchived() != b.isArchived())
            return !a.isArchived();
        // Case folded first: the collator alone still orders "work" before "Work".
        return collator.compare(a.name().toCaseFolded(), b.name().toCaseFolded()) < 0;
    });
    return sorted;
}

void SettingsTagList::setLocale(const QLocale& locale) {
    m_locale = locale;
    rebuild();
}

void SettingsTagList::rebuild() {
    resetTags(sortedTags(m_state.tags(), m_locale));
    // Emitted on every rebuild, since canAddTags and removalBlocked share this signal and may
    // change while the tags do not.
    emit footerChanged();
}

QVariant SettingsTagList::ownData(const Tag& tag, int role) const {
    // A row may outlive its tag in the state, so the tag is looked up again before actions are
    // offered. Deleting also needs removal not to be blocked; archiving does not.
    const bool hasActions = !m_state.tagsUnavailable() && m_state.tagsByID().contains(tag.id());
    switch (role) {
    case ArchivedRole:
        return tag.isArchived();
    case HasActionsRole:
        return hasActions;
    case CanDeleteRole:
        return hasActions && !removalBlocked();
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingsTagList::ownRoleNames() const {
    return {{ArchivedRole, "archived"}, {HasActionsRole, "hasActions"}, {CanDeleteRole, "canDelete"}};
}

// Unreadable tags take precedence over blocked removal. footerName() tests in the same order, so
// the name fits the text shown.
QString SettingsTagList::footer() const {
    if (m_state.tagsUnavailable())
        return QStringLiteral("Tags can't be added or changed until the tags file is readable again. See "
                              "Storage problems below.");
    if (const std::optional<QString> blocked = m_state.tagRemovalBlockedMessage())
        return *blocked + QStringLiteral(" See Storage problems below.");
    return {};
}

QString SettingsTagList::footerName() const {
    if (m_state.tagsUnavailable())
        return QStringLiteral("tagsUnavailableNote");
    if (removalBlocked())
        return QStringLiteral("tagRemovalBlockedNote");
    return {};
}

// Returns a copy, which the deletion coroutines can hold across their waits. An id that does not
// parse gives nothing, like an unknown one.
std::optional<Tag> SettingsTagList::actionableTag(const QString& tagId) const {
    const std::optional<QUuid> id = UuidText::parse(tagId);
    if (!id || m_state.tagsUnavailable() || !m_state.tagsByID().contains(*id))
        return std::nullopt;
    return *m_state.tagsByID().find(*id);
}

void SettingsTagList::askToDeleteTag(const QString& tagId) {
    if (const std::optional<Tag> tag = actionableTag(tagId))
        askAboutDeletion(*tag);
}

QString SettingsTagList::deletionQuestion(int recordCount) {
    if (recordCount == 0)
        return QStringLiteral("No record uses this tag.");
    if (recordCount == 1)
        return QStringLiteral("1 record uses this tag. It keeps its times and comment, without a tag. "
                              "This cannot be undone.");
    return QStringLiteral("%1 records use this tag. They keep their times and comments, without a tag. "
                          "This cannot be undone.")
        .arg(recordCount);
}

// Takes the tag by value because the coroutine goes on after askToDeleteTag() has returned. The
// pointer tells, after the wait, whether this list still exists.
QCoro::Task<> SettingsTagList::askAboutDeletion(Tag tag) {
    QPointer<SettingsTagList> self(this);
    const QUuid id = tag.id();
    std::optional<int> count;
    try {
        const QList<TimeRecord> records = co_await awaitOn(this, m_state.storage()->loadAllRecords());
        count = int(std::count_if(records.cbegin(), records.cend(),
                                  [&id](const TimeRecord& record) { return record.tagId() == id; }));
    } catch (const AwaitAbandoned&) {
        // Passed on by a handler of its own, placed first, so an abandoned wait is never shown as
        // a loading error.
        throw;
    } catch (const std::exception& error) {
        if (self) {
            m_messages.setImportMessage(std::nullopt);
            m_messages.setErrorMessage(QString::fromUtf8(error.what()));
        }
    }
    // Tests whether a count exists, not its value: zero records still leads to the question, while
    // a failed load ends here without one.
    if (!self || !count)
        co_return;
    emit deletionConfirmationRequested(UuidText::format(id),
                                       QStringLiteral("Delete \u201C%1\u201D?").arg(tag.name()),
                                       deletionQuestion(*count));
}

void SettingsTagList::deleteTag(const QString& tagId) {
    // Looked up again, since the tag may have gone while the confirmation was open.
    if (const std::optional<Tag> tag = actionableTag(tagId))
        runDeletion(*tag);
}

QCoro::Task<> SettingsTagList::runDeletion(Tag tag) {
    // The state refuses by itself while months are unreadable, even when this row still offered it.
    QPointer<SettingsTagList> self(this);
    const std::optional<QString> failure = co_await m_state.deleteTag(tag);
    // No failure text means success, which leaves both message lines as they are.
    if (!self || !failure)
        co_return;
    // Clears the green line first, so an old import result does not stand beside the new error.
    m_messages.setImportMessage(std::nullopt);
    m_messages.setErrorMessage(failure);
}

void SettingsTagList::archiveTag(const QString& tagId) {
    if (const std::optional<Tag> tag = actionableTag(tagId))
        m_state.archiveTag(*tag);
}

void SettingsTagList::unarchiveTag(const QString& tagId) {
    if (const std::optional<Tag> tag = actionableTag(tagId))
        m_state.unarchiveTag(*tag);
}

void SettingsTagList::toggleArchiveTag(const QString& tagId) {
    if (const std::optional<Tag> tag = actionableTag(tagId))
        m_state.toggleArchiveTag(*tag);
}

} // namespace quorva

/*
 * Boils a mixed list of storage warnings down to one title and subtitle. A single pass sorts the
 * warnings into sets of months, a list of copies and a few counters; a fixed chain of checks then
 * returns the first text that applies. Tags problems come first, then unreadable months, then
 * copies, then kept tags files and kept changes, so a lesser problem goes unmentioned while a
 * greater one lasts.
 */
#include "StorageWarningSummary.h"

#include <QSet>

#include <algorithm>

#include "app/state/TagRemovalMessage.h"

namespace quorva {

namespace {

const QString someHidden = QStringLiteral("Some entries are hidden. Open Settings for details.");
// Starts with a space because it is appended to a month name or a count, as in "2 months can't be
// read".
const QString cantBeRead = QStringLiteral(" can't be read");

QString monthCount(qsizetype count) {
    return count == 1 ? QStringLiteral("1 month") : QStringLiteral("%1 months").arg(count);
}

// Copies of the data files that were not merged: named like copies but not as any sync service is
// known to make them, or taken for copies but unreadable. Nothing is hidden, but what they hold was
// not merged.
std::optional<StorageWarningSummary> copiesSummary(const QList<const UnreadableStorageFile*>& copies,
                                                   const QLocale& locale) {
    // With no months, tags problem or kept files, from ends up here, so this is also where it
    // reports that there is nothing to show.
    if (copies.isEmpty())
        return std::nullopt;
    // A reason is given only when it holds for all the copies. Two unreadable copies and a
    // misplaced one give "3 copies of data files were not merged" with just the pointer to
    // Settings.
    const auto allOf = [&](UnreadableStorageFile::Kind kind) {
        return std::all_of(copies.cbegin(), copies.cend(),
                           [kind](const UnreadableStorageFile* copy) { return copy->kind == kind; });
    };
    const QString details = QStringLiteral("Open Settings for details.");
    if (copies.size() > 1)
        return StorageWarningSummary{
            QStringLiteral("%1 copies of data files were not merged").arg(copies.size()),
            allOf(UnreadableStorageFile::Kind::unrecognisedCopy)
                ? QStringLiteral("Quorva does not know their names as a sync service's. ") + details
            : allOf(UnreadableStorageFile::Kind::unreadableCopy)
                ? QStringLiteral("Quorva cannot read them and left them as they are. ") + details
            : allOf(UnreadableStorageFile::Kind::misplacedCopy)
                ? QStringLiteral("They lie outside the year folders. ") + details
                : details};
    // One copy can be described more closely. A misplaced one is dealt with first, as its title
    // does not name the month; after that only unreadable and unrecognised copies are left. A copy
    // without a month is taken for one of the tags file.
    const UnreadableStorageFile& copy = *copies.first();
    if (copy.kind == UnreadableStorageFile::Kind::misplacedCopy)
        return StorageWarningSummary{QStringLiteral("A copy of a month was not merged"),
                                     QStringLiteral("It lies outside the year folders. ") + details};
    return StorageWarningSummary{
        copy.month ? QStringLiteral("A copy of ") + TagRemovalMessage::monthName(*copy.month, locale) +
                         QStringLiteral(" was not merged")
                   : QStringLiteral("A copy of the tags was not merged"),
        copy.kind == UnreadableStorageFile::Kind::unreadableCopy
            ? QStringLiteral("Quorva cannot read it and left it as it is. ") + details
            : QStringLiteral("Quorva does not know its name as a sync service's. ") + details};
}

} // namespace

QString StorageWarningSummary::monthName(const QString& monthKey, const QLocale& locale) {
    return TagRemovalMessage::monthName(monthKey, locale);
}

// The list of copies holds pointers into the warnings, which is fine as they are used only during
// this call.
std::optional<StorageWarningSummary> StorageWarningSummary::from(const QList<UnreadableStorageFile>& warnings,
                                                                 bool tagsUnavailable,
                                                                 const QLocale& locale) {
    // Sets count a month once however often it is reported. If both files of 2025-03 and the main
    // file of 2025-04 fail, the union below has two months, not three.
    QSet<QString> mainMonths;
    QSet<QString> recoveryMonths;
    QList<const UnreadableStorageFile*> copies;
    QSet<QString> keptMonths;
    qsizetype unreadableTagsKept = 0;
    qsizetype keptChanges = 0;
    // The caller's flag and a tags warning in the list each suffice on their own.
    bool tagsProblem = tagsUnavailable;
    for (const UnreadableStorageFile& warning : warnings) {
        switch (warning.kind) {
        case UnreadableStorageFile::Kind::unrecognisedCopy:
        case UnreadableStorageFile::Kind::unreadableCopy:
        case UnreadableStorageFile::Kind::misplacedCopy:
            copies.append(&warning);
            break;
        case UnreadableStorageFile::Kind::tags:
            tagsProblem = true;
            break;
        case UnreadableStorageFile::Kind::unreadableTagsKept:
            ++unreadableTagsKept;
            break;
        case UnreadableStorageFile::Kind::keptChanges:
            ++keptChanges;
            break;
        // The month is optional, so a warning without one adds nothing to the sets. Whether
        // entries were kept is noted only for a month's main file.
        case UnreadableStorageFile::Kind::month:
            if (warning.month)
                mainMonths.insert(*warning.month);
            if (warning.month && warning.entriesKept)
                keptMonths.insert(*warning.month);
            break;
        case UnreadableStorageFile::Kind::monthRecovery:
            if (warning.month)
                recoveryMonths.insert(*warning.month);
            break;
        }
    }
    QStringList months = (mainMonths | recoveryMonths).values();
    std::sort(months.begin(), months.end());
    const qsizetype count = months.size();

    // Months are still counted next to the tags, giving for example "Tags and 1 month can't be
    // read", but copies and kept files are not mentioned.
    if (tagsProblem) {
        if (count == 0)
            return StorageWarningSummary{
                QStringLiteral("Tags can't be read"),
                QStringLiteral("Entries are not changed. Tags can't be edited for now.")};
        return StorageWarningSummary{QStringLiteral("Tags and ") + monthCount(count) + cantBeRead,
                                     someHidden};
    }
    // Kept files are mentioned only when no month fails and no copy waits. If there are both kept
    // tags files and kept changes, the tags files win.
    if (count == 0 && copies.isEmpty() && unreadableTagsKept > 0)
        return StorageWarningSummary{
            unreadableTagsKept == 1
                ? QStringLiteral("An unreadable tags file was kept")
                : QStringLiteral("%1 unreadable tags files were kept").arg(unreadableTagsKept),
            QStringLiteral("Quorva wrote the tags it had in its place. Open Settings for details.")};
    if (count == 0 && copies.isEmpty() && keptChanges > 0)
        return StorageWarningSummary{
            QStringLiteral("Kept changes are not saved"),
            QStringLiteral("Quorva kept changes it could not save here. Open Settings for details.")};
    // Past this point at least one month cannot be read, so months.first() below has an element.
    if (count == 0)
        return copiesSummary(copies, locale);
    // Several months get the general hint, as the subtitles below each describe the state of a
    // single month.
    if (count > 1)
        return StorageWarningSummary{monthCount(count) + cantBeRead, someHidden};

    const QString& key = months.first();
    const QString name = monthName(key, locale);
    // The main file fails but its entries were kept. The recovery file decides the rest: if it is
    // unreadable too, there is nowhere to save; if not, entries go there.
    if (mainMonths.contains(key) && keptMonths.contains(key)) {
        return StorageWarningSummary{
            name + cantBeRead,
            recoveryMonths.contains(key)
                ? QStringLiteral("Quorva still shows the entries it had, but can't save them for now.")
                : QStringLiteral(
                      "Quorva keeps the entries it had separately; others in the file are hidden.")};
    }
    // The same split for a main file whose entries were not kept, so they are hidden either way
    // and only the fate of new entries differs.
    if (mainMonths.contains(key)) {
        return StorageWarningSummary{
            name + cantBeRead,
            recoveryMonths.contains(key)
                ? QStringLiteral("Its entries are hidden, and new entries for that month can't be saved.")
                : QStringLiteral("Its entries are hidden. New entries for that month are kept separately.")};
    }
    // The month came from the union of both sets and is not a main month, so only its recovery
    // file is unreadable and the main file's entries still show.
    return StorageWarningSummary{QStringLiteral("Some entries for ") + name + cantBeRead,
                                 QStringLiteral("Entries kept separately for that month are hidden.")};
}

} // namespace quorva

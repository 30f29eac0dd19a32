/*
 * Turns one unreadable storage file into the texts of its row. row() gathers the title, the path
 * within the data folder and the notes into a map, which the settings controller compares with the
 * previous rows to detect changes. Nothing is read from disk; the texts come from the file's
 * record, the folder path and the locale.
 */
#include "app/settings/StorageProblemText.h"

#include "app/state/TagRemovalMessage.h"

#include <QDir>
#include <QFileInfo>

namespace quorva {

const QString StorageProblemText::transientNote =
    QStringLiteral("The file could not be opened. Quorva tries again every minute.");

namespace {

QString fileName(const QUrl& url) {
    return QFileInfo(url.isLocalFile() ? url.toLocalFile() : url.path()).fileName();
}

QString localPath(const QUrl& url) {
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

} // namespace

QString StorageProblemText::title(const UnreadableStorageFile& file, const QLocale& locale) {
    // Without a month the label is the file name, so the copy kinds below test file.month again
    // instead of putting a file name into the sentence.
    const QString label = file.month ? TagRemovalMessage::monthName(*file.month, locale) : fileName(file.url);
    switch (file.kind) {
    case UnreadableStorageFile::Kind::month:
        return label;
    case UnreadableStorageFile::Kind::monthRecovery:
        return label + QStringLiteral(", entries kept separately");
    case UnreadableStorageFile::Kind::tags:
        return QStringLiteral("Tags");
    case UnreadableStorageFile::Kind::unrecognisedCopy:
    case UnreadableStorageFile::Kind::unreadableCopy:
        return file.month ? QStringLiteral("Copy of ") + label + QStringLiteral(", not merged")
                          : QStringLiteral("Copy of the tags, not merged");
    case UnreadableStorageFile::Kind::misplacedCopy:
        return QStringLiteral("Copy of a month outside its year, not merged");
    case UnreadableStorageFile::Kind::unreadableTagsKept:
        return QStringLiteral("Unreadable tags file, kept for repair");
    case UnreadableStorageFile::Kind::keptChanges:
        return QStringLiteral("Kept changes, not saved here");
    }
    // Reached only by a kind the switch does not list. Having no default case lets compilers warn
    // when a new kind is added without a title.
    return label;
}

QString StorageProblemText::relativePath(const QUrl& file, const QString& storageFolder) {
    // cleanPath drops "." and ".." and a trailing slash, so "/a/Data/" and "/a/./Data" match "/a/Data".
    const QString folder = QDir::cleanPath(storageFolder);
    const QString path = QDir::cleanPath(localPath(file));
    // The root folder already ends in a slash and must not get a second one, or /x would not
    // match. For /a/Data the prefix is /a/Data/, which turns /a/Data/records/2025/03.automerge
    // into records/2025/03.automerge.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    // An empty folder would give the prefix "/" and match every absolute path, so it is ruled out
    // first.
    if (!folder.isEmpty() && path.startsWith(prefix))
        return path.mid(prefix.size());
    return fileName(file);
}

std::optional<QString> StorageProblemText::recoveryNote(const UnreadableStorageFile& file) {
    if (file.kind != UnreadableStorageFile::Kind::month)
        return std::nullopt;
    // Tested before hasRecoveryFile, so a month with both flags set gets the note about the
    // entries it already had.
    if (file.entriesKept)
        return QStringLiteral("The entries Quorva had when the file became unreadable are kept separately.");
    return file.hasRecoveryFile ? QStringLiteral("New entries for this month are kept separately.")
                                : QStringLiteral("No entries are kept separately for this month yet.");
}

// Every key is present in each row; a note that does not apply becomes an empty text, so the view
// need not test for missing keys.
QVariantMap StorageProblemText::row(const UnreadableStorageFile& file, const QString& storageFolder,
                                    const QLocale& locale) {
    return {
        {QStringLiteral("title"), title(file, locale)},
        {QStringLiteral("relativePath"), relativePath(file.url, storageFolder)},
        {QStringLiteral("reason"), file.reason},
        {QStringLiteral("transientNote"), file.isTransient ? transientNote : QString()},
        {QStringLiteral("recoveryNote"), recoveryNote(file).value_or(QString())},
        {QStringLiteral("path"), localPath(file.url)},
    };
}

} // namespace quorva

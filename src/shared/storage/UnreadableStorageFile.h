#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quorva {

// One data file that cannot be used, as the storage warnings show it.
struct UnreadableStorageFile {
    // unrecognisedCopy: a file named like a copy of the tags or of a month (whose key it carries)
    // that the conflict repair does not take for one, so that what it holds is not merged.
    // unreadableCopy: a copy of the tags or of a month that the repair takes for one but cannot read
    // (or merge), left as it is. misplacedCopy: a copy of a month that lies beside the tags rather
    // than in a year folder: which year's month it is cannot be told, so it is not merged.
    // unreadableTagsKept: a tags file that could not be read while the app held the tags, set aside
    // beside the tags under a name of its own (url) for repair; the tags held took its place.
    // keptChanges: changes a program kept when the data folder refused them (url) that are not
    // merged here: a kept document that cannot be read, or a folder of them kept for a data folder
    // that is not this one (another, or this one moved or renamed since).
    enum class Kind {
        month,
        monthRecovery,
        tags,
        unrecognisedCopy,
        unreadableCopy,
        misplacedCopy,
        unreadableTagsKept,
        keptChanges
    };

    static QString rawValue(Kind kind);
    // Exact raw values only; any other text (also another letter case) gives no kind.
    static std::optional<Kind> kindFromRawValue(const QString& raw);

    Kind kind = Kind::month;
    // The "%04d-%02d" month key; absent for the tags file and for a copy of a month of no known year.
    std::optional<QString> month;
    QUrl url;
    QString reason;
    bool isTransient = false;
    // For month entries: the recovery copy existed at the month's last resolution or save.
    bool hasRecoveryFile = false;
    // The file became unreadable while the app held the entries it gave: they are still shown, and
    // written to the recovery copy (for the tags file: kept until the file reads again).
    bool entriesKept = false;

    friend bool operator==(const UnreadableStorageFile&, const UnreadableStorageFile&) = default;

    // Month keys of the month documents that cannot be read, sorted and without duplicates.
    static QStringList monthsWithUnreadableDocument(const QList<UnreadableStorageFile>& report);
    // Month keys whose document or recovery copy cannot be read: some of their records are not shown.
    static QStringList monthsWithHiddenRecords(const QList<UnreadableStorageFile>& report);
    static bool hideRecords(const QList<UnreadableStorageFile>& report);
};

// A data file that went away while the app held its document, and was written again from it.
struct RewrittenStorageFile {
    // The "%04d-%02d" month key; absent for the tags file.
    std::optional<QString> month;
    QString path;

    friend bool operator==(const RewrittenStorageFile&, const RewrittenStorageFile&) = default;
};

} // namespace quorva

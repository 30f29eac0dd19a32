#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <compare>
#include <optional>
#include <vector>

namespace quorva {

struct YearMonth {
    int year = 0;
    int month = 0;

    friend auto operator<=>(const YearMonth&, const YearMonth&) = default;
};

// Where the automerge store keeps its files inside the data folder, and the month keys that name
// months in its maps, errors and log texts.
//
//     tags.automerge
//     records/<year>/<MM>.automerge            the month document
//     records/<year>/<MM>.recovery.automerge   written while the month document is unusable
//     records/<year>/<MM>/                     the month's image files
class DataFolderLayout {
public:
    explicit DataFolderLayout(const QString& basePath);

    const QString& basePath() const { return m_basePath; }
    QString tagsDocumentPath() const;
    QString recordsPath() const;
    QString yearPath(int year) const;
    QString recordDocumentPath(int year, int month) const;
    QString recoveryDocumentPath(int year, int month) const;
    QString imageDirectoryPath(int year, int month) const;

    // Every (year, month) with a month document or recovery copy, in listing order, each once per
    // year folder. A missing or unlistable folder gives fewer entries, never an error. `otherFiles`,
    // when given, receives the paths of the year folders' other (not hidden) files whose extension
    // reads "automerge" in any letter case: the copies sync services leave.
    std::vector<YearMonth> monthFilesOnDisk(QStringList* otherFiles = nullptr) const;
    // The month a year folder's file holds, by its name: "03.automerge" and "03.recovery.automerge"
    // (also "3.automerge") give 3; any other name gives nothing.
    static std::optional<int> monthOfFileName(QStringView name);

    // When the data file at `path` (the tags document, a month's file or its recovery copy) is a
    // symbolic link to another automerge file where this folder keeps its own (beside the tags or in
    // a year folder), or lies in a year folder that is a link to another, that file's path relative
    // to the folder: writing through it would put one month's records into another's file. A link
    // that leads out of the folder (into a synced folder, say) is no such link. A file whose target
    // does not exist yet is judged by where it would be made.
    std::optional<QString> otherDataFileLinkedFrom(const QString& path) const;
    // Why such a file is neither read nor written, for the storage warnings.
    static QString linkedDataFileReason(const QString& target);

    // "%04d-%02d": 2025-03, and 0987-12 for year 987.
    static QString monthKey(int year, int month);
    static QString monthKey(YearMonth month) { return monthKey(month.year, month.month); }
    // Two non-empty pieces between hyphens, each decimal digits with an optional "+"; no range check.
    static std::optional<YearMonth> parseMonthKey(const QString& key);

    // The Gregorian year and month of an instant in a time zone.
    static YearMonth monthOf(const QDateTime& instant, const QTimeZone& zone);
    // Every month from start's to end's, both included, ascending; empty when end's month is earlier.
    static std::vector<YearMonth> monthsBetween(const QDateTime& start, const QDateTime& end,
                                                const QTimeZone& zone);

private:
    QString m_basePath;
};

} // namespace quorva

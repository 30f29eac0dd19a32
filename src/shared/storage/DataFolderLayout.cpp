#include "shared/storage/DataFolderLayout.h"

#include "shared/storage/StorageFiles.h"

#include <limits>
#include <set>

namespace quorva {

namespace {

// Whole decimal integer: ASCII digits after an optional sign, nothing else, within 64 bits.
std::optional<qint64> parseWholeNumber(QStringView text, bool allowMinus) {
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == QLatin1Char('+') || (allowMinus && text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - '0');
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? qint64(0 - value) : qint64(value);
}

// Years and months are kept as int; a folder name beyond that range cannot be one of ours.
std::optional<int> parseFolderNumber(QStringView text) {
    const std::optional<qint64> value = parseWholeNumber(text, true);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

} // namespace

DataFolderLayout::DataFolderLayout(const QString& basePath) : m_basePath(basePath) {}

QString DataFolderLayout::tagsDocumentPath() const {
    return StorageFiles::join(m_basePath, QStringLiteral("tags.automerge"));
}

QString DataFolderLayout::recordsPath() const {
    return StorageFiles::join(m_basePath, QStringLiteral("records"));
}

QString DataFolderLayout::yearPath(int year) const {
    return StorageFiles::join(recordsPath(), QString::number(year));
}

QString DataFolderLayout::recordDocumentPath(int year, int month) const {
    return StorageFiles::join(yearPath(year), QString::asprintf("%02d.automerge", month));
}

QString DataFolderLayout::recoveryDocumentPath(int year, int month) const {
    return StorageFiles::join(yearPath(year), QString::asprintf("%02d.recovery.automerge", month));
}

QString DataFolderLayout::imageDirectoryPath(int year, int month) const {
    return StorageFiles::join(yearPath(year), QString::asprintf("%02d", month));
}

std::vector<YearMonth> DataFolderLayout::monthFilesOnDisk(QStringList* otherFiles) const {
    std::vector<YearMonth> result;
    const QString records = recordsPath();
    if (!StorageFiles::itemExists(records))
        return result;
    const auto years = StorageFiles::list(records);
    if (!years)
        return result;
    for (const StorageFiles::DirectoryEntry& yearEntry : *years) {
        if (!yearEntry.isDirectory)
            continue;
        const std::optional<int> year = parseFolderNumber(yearEntry.name);
        if (!year)
            continue;
        const QString yearFolder = StorageFiles::join(records, yearEntry.name);
        const auto files = StorageFiles::list(yearFolder);
        if (!files)
            continue;
        std::set<int> seen;
        for (const StorageFiles::DirectoryEntry& file : *files) {
            static const QString extension = QStringLiteral(".automerge");
            static const QString recoverySuffix = QStringLiteral(".recovery");
            if (!file.name.endsWith(extension))
                continue;
            QStringView stem = QStringView(file.name).chopped(extension.size());
            // A name that is only the extension (".automerge") is a hidden file without a stem.
            if (stem.isEmpty())
                continue;
            if (stem.endsWith(recoverySuffix))
                stem.chop(recoverySuffix.size());
            const std::optional<int> month = parseFolderNumber(stem);
            if (month && seen.insert(*month).second)
                result.push_back({*year, *month});
            else if (!month && otherFiles && !file.name.startsWith(QLatin1Char('.')))
                otherFiles->append(StorageFiles::join(yearFolder, file.name));
        }
    }
    return result;
}

QString DataFolderLayout::monthKey(int year, int month) {
    return QString::asprintf("%04d-%02d", year, month);
}

std::optional<YearMonth> DataFolderLayout::parseMonthKey(const QString& key) {
    const QStringList pieces = key.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<qint64> year = parseWholeNumber(pieces[0], false);
    const std::optional<qint64> month = parseWholeNumber(pieces[1], false);
    if (!year || !month || *year > std::numeric_limits<int>::max() ||
        *month > std::numeric_limits<int>::max())
        return std::nullopt;
    return YearMonth{int(*year), int(*month)};
}

YearMonth DataFolderLayout::monthOf(const QDateTime& instant, const QTimeZone& zone) {
    const QDate date = instant.toTimeZone(zone).date();
    return {date.year(), date.month()};
}

std::vector<YearMonth> DataFolderLayout::monthsBetween(const QDateTime& start, const QDateTime& end,
                                                       const QTimeZone& zone) {
    std::vector<YearMonth> result;
    YearMonth current = monthOf(start, zone);
    const YearMonth last = monthOf(end, zone);
    while (current <= last) {
        result.push_back(current);
        if (++current.month > 12) {
            current.month = 1;
            ++current.year;
        }
    }
    return result;
}

} // namespace quorva

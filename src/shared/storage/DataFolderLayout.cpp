/*
 * Builds the paths of the data folder's files from its base path, and reads such names back into
 * numbers when the folder is listed. Path building does not look at the disk; the month listing
 * and the link check do, and show it as it is at that call. Folder names, file names and month
 * keys go through one strict number parser, so a name with anything added to its number is refused
 * rather than read in part.
 */
#include "shared/storage/DataFolderLayout.h"

#include "shared/storage/StorageFiles.h"

#include <climits>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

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
    // The magnitude is gathered unsigned because the lowest qint64 has one more than the highest:
    // 9223372036854775808 fits only with a minus.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - '0');
        // Checked before multiplying, as quint64 would wrap unseen. Without a minus,
        // 922337203685477580 followed by 7 passes, since (limit - 7) / 10 is that same number;
        // followed by 8 the division gives 922337203685477579 and the text is refused.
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

const QString dataFileSuffix = QStringLiteral(".automerge");

// `path` with every symbolic link resolved, also when the file it leads to does not exist (yet): the
// links of its last component followed one by one, then its folder resolved. Nothing for a folder
// that cannot be resolved or links that do not end.
std::optional<QString> whereWritesGo(const QString& path) {
    QByteArray current = path.toUtf8();
    for (int hops = 0;; ++hops) {
        struct stat info;
        // A path that lstat cannot examine ends the walk as a plain file does, so a file not made
        // yet keeps the name it would get.
        if (::lstat(current.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        // Forty links are followed and a 41st gives nothing, which also ends a circle of links.
        if (hops == 40)
            return std::nullopt;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(current.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return std::nullopt;
        target.truncate(length);
        // A relative target counts from the link's own folder: ../2024/03.automerge in
        // /d/records/2025 becomes /d/records/2025/../2024/03.automerge, and realpath takes out the
        // dots.
        if (!target.startsWith('/'))
            target = current.left(current.lastIndexOf('/') + 1) + target;
        current = target;
    }
    const qsizetype slash = current.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    // Only the folder goes through realpath, which fails on a missing path, while the file may not
    // exist. Given no buffer, realpath allocates the result, hence the free below.
    char* folder = ::realpath(slash == 0 ? "/" : current.left(slash).constData(), nullptr);
    if (!folder)
        return std::nullopt;
    const QString resolved =
        StorageFiles::join(QString::fromUtf8(folder), QString::fromUtf8(current.mid(slash + 1)));
    ::free(folder);
    return resolved;
}

} // namespace

DataFolderLayout::DataFolderLayout(const QString& basePath) : m_basePath(basePath) {}

QString DataFolderLayout::tagsDocumentPath() const {
    return StorageFiles::join(m_basePath, QStringLiteral("tags.automerge"));
}

QString DataFolderLayout::recordsPath() const {
    return StorageFiles::join(m_basePath, QStringLiteral("records"));
}

// The year is not padded: year 987 lies in records/987, although its month key begins with 0987.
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
        // Joined from the name as listed, not from the number: a folder named 02025 reads as 2025
        // but must be opened as 02025.
        const QString yearFolder = StorageFiles::join(records, yearEntry.name);
        const auto files = StorageFiles::list(yearFolder);
        if (!files)
            continue;
        // One set for each year folder: 03.automerge and 03.recovery.automerge both give month 3,
        // which is added once.
        std::set<int> seen;
        for (const StorageFiles::DirectoryEntry& file : *files) {
            // Letter case is ignored here but not in monthOfFileName, so 03.AUTOMERGE goes to the
            // other files instead of counting as month 3.
            if (!file.name.endsWith(dataFileSuffix, Qt::CaseInsensitive))
                continue;
            const std::optional<int> month = monthOfFileName(file.name);
            if (month && seen.insert(*month).second)
                result.push_back({*year, *month});
            else if (!month && otherFiles && !file.name.startsWith(QLatin1Char('.')))
                otherFiles->append(StorageFiles::join(yearFolder, file.name));
        }
    }
    return result;
}

std::optional<int> DataFolderLayout::monthOfFileName(QStringView name) {
    static const QString recoverySuffix = QStringLiteral(".recovery");
    if (!name.endsWith(dataFileSuffix))
        return std::nullopt;
    QStringView stem = name.chopped(dataFileSuffix.size());
    // A name that is only the extension (".automerge") is a hidden file without a stem.
    if (stem.isEmpty())
        return std::nullopt;
    if (stem.endsWith(recoverySuffix))
        stem.chop(recoverySuffix.size());
    // The number is not held to 1 to 12, so 13.automerge gives 13.
    return parseFolderNumber(stem);
}

std::optional<QString> DataFolderLayout::otherDataFileLinkedFrom(const QString& path) const {
    const std::optional<QString> target = whereWritesGo(path);
    if (!target)
        return std::nullopt;
    // The target has its links resolved, so the base must have them resolved too, or a data folder
    // reached through a link would not match.
    const std::unique_ptr<char, decltype(&::free)> base(::realpath(m_basePath.toUtf8().constData(), nullptr),
                                                        &::free);
    if (!base)
        return std::nullopt;
    const QString folder = QString::fromUtf8(base.get());
    // The closing slash keeps a sibling such as /data2 from counting as inside /data.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!target->startsWith(prefix))
        return std::nullopt;
    const QString relative = target->mid(prefix.size());
    // Equal tails mean that the file leads to itself. If records/2025 is a link to 2024,
    // records/2025/03.automerge resolves to records/2024/03.automerge, which differs and goes on
    // to the checks below.
    const QString ownPrefix = StorageFiles::join(m_basePath, QString());
    if (path.startsWith(ownPrefix) && QStringView(path).mid(ownPrefix.size()) == relative)
        return std::nullopt;
    // Where the store keeps automerge files: beside the tags, and in the year folders.
    const QStringList pieces = relative.split(QLatin1Char('/'));
    const bool besideTags = pieces.size() == 1;
    const bool inYearFolder = pieces.size() == 3 && pieces[0] == QLatin1String("records") &&
                              parseFolderNumber(pieces[1]).has_value();
    if ((!besideTags && !inYearFolder) || !pieces.last().endsWith(dataFileSuffix, Qt::CaseInsensitive))
        return std::nullopt;
    return relative;
}

QString DataFolderLayout::linkedDataFileReason(const QString& target) {
    return QStringLiteral("The file is a link to %1, another of the data folder's files. Quorva neither "
                          "reads it nor writes through it, so that no entries end up in the other file; "
                          "put the file itself in the link's place.")
        .arg(target);
}

QString DataFolderLayout::monthKey(int year, int month) {
    return QString::asprintf("%04d-%02d", year, month);
}

std::optional<YearMonth> DataFolderLayout::parseMonthKey(const QString& key) {
    // Empty pieces are dropped, so 2025--03 reads as 2025-03. No piece can hold a minus, so the
    // check below needs the upper bound alone.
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

// The zone decides the month: 2025-03-31 23:30 UTC is already April in a zone two hours ahead.
YearMonth DataFolderLayout::monthOf(const QDateTime& instant, const QTimeZone& zone) {
    const QDate date = instant.toTimeZone(zone).date();
    return {date.year(), date.month()};
}

std::vector<YearMonth> DataFolderLayout::monthsBetween(const QDateTime& start, const QDateTime& end,
                                                       const QTimeZone& zone) {
    std::vector<YearMonth> result;
    YearMonth current = monthOf(start, zone);
    const YearMonth last = monthOf(end, zone);
    // YearMonth compares years first, then months. From 2024-11 to 2025-02 the loop adds months 11
    // and 12, turns 13 into month 1 of 2025, then adds 1 and 2.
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

/*
 * Reads and writes the small file that names a data folder's storage format. Reading sorts it into
 * absent, unreadable or present with a number, and writing acts on that result: it throws on an
 * unreadable or newer marker, returns early on the current one, and otherwise writes the file.
 * Nothing is cached, so each call looks at the disk again.
 */
#include "shared/storage/StorageVersionMarker.h"

#include "shared/storage/StorageFiles.h"

#include <QStringDecoder>

#include <limits>
#include <optional>
#include <system_error>

namespace quorva {

const QString StorageVersionMarker::filename = QStringLiteral(".quorva-version");

namespace {

// ASCII digits with an optional sign, nothing else, within 64 bits.
std::optional<std::int64_t> parseWholeNumber(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits too.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before the multiplication, because signed overflow is undefined. At
        // -922337203685477580 a digit 8 passes and gives exactly the lowest value; a digit 9 moves
        // the limit to -922337203685477579 and is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so 9223372036854775808 without a minus is
        // refused instead of negated.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace

StorageVersionMarker::WriteError::WriteError(Kind kind, std::int64_t version)
    : m_kind(kind), m_version(version) {
    if (kind == Kind::NewerVersion)
        m_message = ".quorva-version names storage version " + std::to_string(version) + ", newer than " +
                    std::to_string(currentStorageVersion);
    else
        m_message = ".quorva-version is not a version number";
}

StorageVersionMarker::Status StorageVersionMarker::status(const QString& dataFolder) {
    const QString path = StorageFiles::join(dataFolder, filename);
    // A dangling symbolic link counts as an item, so it fails in readAll and ends as unreadable,
    // which keeps writeCurrent from replacing it.
    if (!StorageFiles::itemExists(path))
        return Status::absent();
    QByteArray bytes;
    try {
        bytes = StorageFiles::readAll(path);
    } catch (const std::system_error&) {
        return Status::unreadable();
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Status::unreadable();
    // Drops the line feed that writeCurrent appends, which parseWholeNumber would refuse.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Status::unreadable();
    if (const auto version = parseWholeNumber(trimmed))
        return Status::present(*version);
    return Status::unreadable();
}

void StorageVersionMarker::writeCurrent(const QString& dataFolder) {
    StorageFiles::ensureDirectoryExists(dataFolder);
    const Status current = status(dataFolder);
    switch (current.kind()) {
    case Status::Kind::Unreadable:
        throw WriteError::unreadable();
    case Status::Kind::Present:
        if (current.version() == currentStorageVersion)
            return;
        if (current.version() > currentStorageVersion)
            throw WriteError::newerVersion(current.version());
        // A lower number, such as 0, is replaced by the current version.
        break;
    case Status::Kind::Absent:
        break;
    }
    StorageFiles::writeAtomically(StorageFiles::join(dataFolder, filename),
                                  QByteArray::number(static_cast<qlonglong>(currentStorageVersion)) + '\n');
}

} // namespace quorva

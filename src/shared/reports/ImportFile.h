#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quorva {

// Why a file chosen for import could not be read; what() is the user-facing message.
class ImportFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// Reads a file chosen for import as UTF-8 text, invalid bytes replaced (CSVRecordReader::decodeLenient).
// Only regular files are read, and only up to maximumSize: parsing takes about four times a file's
// size in memory (its text in UTF-16 plus the records), so a bound keeps a wrong pick from
// exhausting memory. Real exports are far smaller: ten years of ten entries a day in Toggl's
// layout take about 4 MB; the bound admits a million entries.
class ImportFile {
public:
    static constexpr qint64 maximumSize = qint64(128) * 1024 * 1024;

    // Throws ImportFileError.
    static QString read(const QString& path);
    // The file's bytes, without decoding them, read at once into one buffer; a file that grows while
    // it is read past maximumSize is refused too. Throws ImportFileError.
    static QByteArray readBytes(const QString& path);
    // The checks read() makes before reading: a regular file of at most maximumSize bytes.
    // Throws ImportFileError.
    static void checkImportable(const QString& path);
    // The text of UTF-8 bytes, a leading byte-order mark dropped; nothing where they are not valid
    // UTF-8. A large file is decoded in pieces on the engine's worker threads.
    static std::optional<QString> decodeUtf8(QByteArrayView bytes);
};

} // namespace quorva

#include "shared/reports/ImportFile.h"

#include "shared/reports/CSVRecordReader.h"
#include "shared/utilities/FreedMemory.h"

#include "automerge/codec/huge_pages.h"
#include "automerge/worker_threads.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace quorva {
namespace {

QString megabytes(qint64 bytes) {
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// The length of the bytes before a UTF-8 sequence that the end of the chunk cuts short.
qsizetype completeUtf8Prefix(const QByteArray& chunk) {
    for (qsizetype back = 1; back <= 4 && back <= chunk.size(); ++back) {
        const auto byte = static_cast<unsigned char>(chunk[chunk.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? chunk.size() - back : chunk.size();
    }
    return chunk.size();
}

[[noreturn]] void tooLarge(qint64 size) {
    throw ImportFileError(
        QStringLiteral("The file is too large to import (%1 MB). Quorva imports files of up "
                       "to %2 MB: export a shorter date range and import the parts one "
                       "after the other.")
            .arg(megabytes(size), megabytes(ImportFile::maximumSize))
            .toStdString());
}

[[noreturn]] void cannotRead(const QString& path, const QFile& file) {
    throw ImportFileError(QStringLiteral("The file %1 cannot be read: %2")
                              .arg(QFileInfo(path).fileName(), file.errorString())
                              .toStdString());
}

} // namespace

void ImportFile::checkImportable(const QString& path) {
    const QFileInfo info(path);
    // A FIFO or device would block the read or never end.
    if (!info.exists())
        throw ImportFileError(
            QStringLiteral("The file %1 does not exist.").arg(info.fileName()).toStdString());
    if (!info.isFile())
        throw ImportFileError(QStringLiteral("%1 cannot be imported: it is not a regular file.")
                                  .arg(info.fileName())
                                  .toStdString());
    if (info.size() > maximumSize)
        tooLarge(info.size());
}

QByteArray ImportFile::readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        cannotRead(path, file);
    if (file.size() > maximumSize)
        tooLarge(file.size());
    // One byte more than the file holds, so that a file that grew since is seen to have.
    QByteArray bytes(file.size() + 1, Qt::Uninitialized);
    automerge::codec::adviseHugePages(bytes.data(), size_t(bytes.size()));
    qsizetype filled = 0;
    for (;;) {
        const qint64 count = file.read(bytes.data() + filled, bytes.size() - filled);
        if (count < 0)
            cannotRead(path, file);
        if (count == 0)
            break;
        filled += qsizetype(count);
        if (filled > maximumSize)
            tooLarge(filled);
        if (filled == bytes.size())
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, maximumSize + 1));
    }
    bytes.truncate(filled);
    return bytes;
}

QString ImportFile::read(const QString& path) {
    checkImportable(path);
    const QFileInfo info(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        cannotRead(path, file);
    // Decoded piece by piece into one string, so the bytes are never held whole beside the text.
    QString text;
    text.reserve(qsizetype(info.size()));
    QByteArray pending;
    qint64 total = 0;
    for (;;) {
        const QByteArray piece = file.read(1024 * 1024);
        if (piece.isEmpty() && file.error() != QFileDevice::NoError)
            cannotRead(path, file);
        total += piece.size();
        // It may have grown since its size was looked at.
        if (total > maximumSize)
            tooLarge(total);
        if (piece.isEmpty()) {
            text += CSVRecordReader::decodeLenient(pending);
            break;
        }
        const QByteArray chunk = pending + piece;
        const qsizetype complete = completeUtf8Prefix(chunk);
        text += CSVRecordReader::decodeLenient(chunk.first(complete));
        pending = chunk.sliced(complete);
    }
    return text;
}

std::optional<QString> ImportFile::decodeUtf8(QByteArrayView bytes) {
    // Pieces start where a character does: a continuation byte never begins one, and a valid
    // character has at most three. In invalid text a cut may fall inside a bad sequence, which
    // then fails in both pieces, as it fails whole.
    constexpr qsizetype pieceLength = qsizetype(1) << 20;
    const auto isContinuation = [&](qsizetype i) {
        return (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
    };
    std::vector<qsizetype> starts{0};
    for (qsizetype cut = pieceLength; cut < bytes.size(); cut += pieceLength) {
        qsizetype start = cut;
        while (start > cut - 3 && isContinuation(start))
            --start;
        starts.push_back(start);
    }
    starts.push_back(bytes.size());

    // Each piece is written where its bytes lie: a byte gives at most one UTF-16 unit, so the
    // pieces never overlap, and they are moved together afterwards.
    QString text(bytes.size(), Qt::Uninitialized);
    std::vector<qsizetype> lengths(starts.size() - 1);
    QChar* const pieces = text.data();
    automerge::codec::adviseHugePages(pieces, size_t(text.size()) * sizeof(QChar));
    std::atomic<bool> invalid = false;
    automerge::runOnWorkerThreads(lengths.size(), [&](size_t i) {
        // A byte-order mark is dropped only at the start of the text; further on it is a character.
        QStringDecoder decoder(QStringDecoder::Utf8, i == 0 ? QStringDecoder::Flag::Stateless
                                                            : QStringDecoder::Flag::Stateless |
                                                                  QStringDecoder::Flag::ConvertInitialBom);
        QChar* const out = pieces + starts[i];
        lengths[i] = decoder.appendToBuffer(out, bytes.sliced(starts[i], starts[i + 1] - starts[i])) - out;
        if (decoder.hasError())
            invalid = true;
    });
    if (invalid)
        return std::nullopt;
    qsizetype length = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (length != starts[i])
            std::memmove(text.data() + length, text.constData() + starts[i],
                         size_t(lengths[i]) * sizeof(QChar));
        length += lengths[i];
    }
    text.resize(length);
    return text;
}

} // namespace quorva

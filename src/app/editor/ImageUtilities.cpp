#include "ImageUtilities.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/utilities/Logger.h"

namespace quorva {

namespace {

// The file opened without waiting, when it is a regular file within the size limit. A typed path may
// name a FIFO, which a plain open would wait on for a writer that never comes.
std::unique_ptr<QFile> openImageFile(const QString& path, const QByteArray& name) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCCritical(AppLogger::storage, "[ImageUtilities] cannot open %s", name.constData());
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > ImageUtilities::maxFileBytes) {
        qCCritical(AppLogger::storage, "[ImageUtilities] %s is no regular file of at most %lld bytes",
                   name.constData(), static_cast<long long>(ImageUtilities::maxFileBytes));
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

} // namespace

std::optional<QByteArray> ImageUtilities::jpegData(const QString& path) {
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    const std::unique_ptr<QFile> file = openImageFile(path, name);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get());
    if (!reader.canRead()) {
        qCCritical(AppLogger::storage, "[ImageUtilities] cannot open %s", name.constData());
        return std::nullopt;
    }
    // Photos from phones are stored sideways with an orientation tag; the stored JPEG carries no
    // tag, so the turn is applied to the pixels.
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    if (size.isValid() && std::max(size.width(), size.height()) > maxPixelSize) {
        // Decoding at the target size keeps a 50-megapixel photo from being held whole in memory.
        QSize scaled = size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
        if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        qCCritical(AppLogger::storage, "[ImageUtilities] cannot decode %s", name.constData());
        return std::nullopt;
    }
    if (std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG has no alpha: transparent areas become white rather than black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(image)) {
        qCCritical(AppLogger::storage, "[ImageUtilities] JPEG encoding failed");
        return std::nullopt;
    }
    qCInfo(AppLogger::storage, "[ImageUtilities] %ldx%ld, %ld bytes", long(image.width()),
           long(image.height()), long(bytes.size()));
    return bytes;
}

QFuture<std::optional<QByteArray>> ImageUtilities::jpegDataInBackground(const QString& path) {
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    promise->start();
    QFuture<std::optional<QByteArray>> result = promise->future();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(jpegData(path));
        promise->finish();
    });
    return result;
}

QStringList ImageUtilities::readableImagePatterns() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return patterns;
}

} // namespace quorva

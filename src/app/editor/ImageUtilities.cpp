#include "ImageUtilities.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <memory>

#include "shared/utilities/Logger.h"

namespace quorva {

std::optional<QByteArray> ImageUtilities::jpegData(const QString& path) {
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    QImageReader reader(path);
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

/*
 * Loads a record's images through the storage actor, either to show them in a preview or to put
 * one on the clipboard. Both paths are coroutines that parse the record first, then wait for each
 * read without blocking. A failed read is logged and not shown to the user; a preview that cannot
 * be presented is reported through the app state.
 */
#include "ImageGalleryController.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QQmlEngine>

#include "app/state/AppState.h"
#include "app/state/FutureAwaiter.h"
#include "app/state/InstalledAppState.h"
#include "shared/tracking/StorageActor.h"
#include "shared/utilities/Logger.h"

namespace quorva {

namespace {

std::optional<TimeRecord> parsedRecord(const QVariantMap& json) {
    // A record that cannot be parsed becomes nullopt, which both callers treat like having no
    // record at all.
    try {
        return TimeRecord::fromJson(QJsonObject::fromVariantMap(json));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

ImageGalleryController::ImageGalleryController(QObject* parent) : QObject(parent) {}

void ImageGalleryController::setRecord(const QVariantMap& record) {
    if (record == m_record)
        return;
    m_record = record;
    emit recordChanged();
}

QList<ImageGalleryController::PreviewEntry>
ImageGalleryController::previewEntries(const QStringList& images, const QStringList& loaded) {
    QList<PreviewEntry> entries;
    // Titles count positions in the whole record, not among the loaded images: of a.png, b.jpg and
    // c, with only the last two loaded, the titles are "Image 2.jpg" and "Image 3".
    for (qsizetype position = 0; position < images.size(); ++position) {
        const QString& name = images[position];
        if (!loaded.contains(name))
            continue;
        QString title = QStringLiteral("Image ") + QString::number(position + 1);
        const QString extension = QFileInfo(name).suffix();
        if (!extension.isEmpty())
            title += QLatin1Char('.') + extension;
        entries.append({name, title});
    }
    return entries;
}

void ImageGalleryController::showPreview(const QStringList& loaded, const QString& filename) {
    preview(loaded, filename);
}

QCoro::Task<> ImageGalleryController::preview(QStringList loaded, QString filename) {
    AppState* state = installedAppState();
    // Parsed before the first wait, so a setRecord() during the reads does not change which images
    // this preview shows.
    const std::optional<TimeRecord> record = parsedRecord(m_record);
    if (!state || !record) {
        emit previewFinished();
        co_return;
    }
    const QList<PreviewEntry> entries = previewEntries(record->images(), loaded);
    const std::shared_ptr<StorageActor> storage = state->storage();
    QList<QuickLookPresenter::File> files;
    // The tapped image's place among the files that could be read: an earlier one that could not
    // be read again leaves a gap in the entries but not in the preview.
    int start = 0;
    for (const PreviewEntry& entry : entries) {
        const QString name = entry.filename;
        const TimeRecord owner = *record;
        // The lambda holds its own copies of the name and the record, because the storage may run
        // it later. Each read is awaited before the next starts, which keeps the files in the
        // record's order.
        QFuture<QByteArray> reading = storage->run(
            [name, owner](HybridStorageService& facade) { return facade.loadImage(name, owner); });
        try {
            const QByteArray bytes = co_await awaitOn(this, reading);
            // Taken before the append, so the size is the index this file is about to get. If the
            // chosen image is the third entry and the first could not be read, start is 1. If the
            // chosen image itself fails, start stays 0.
            if (entry.filename == filename)
                start = int(files.size());
            files.append({bytes, entry.title});
        } catch (const ServiceError& error) {
            qCCritical(AppLogger::storage, "loadImage: %s - %s", qUtf8Printable(name),
                       qUtf8Printable(error.message()));
        }
    }
    if (const std::optional<QString> error = QuickLookPresenter::present(files, start, qmlEngine(this))) {
        state->reportError(*error);
    }
    emit previewFinished();
}

void ImageGalleryController::copyImage(const QString& filename) {
    copy(filename);
}

QCoro::Task<> ImageGalleryController::copy(QString filename) {
    AppState* state = installedAppState();
    const std::optional<TimeRecord> record = parsedRecord(m_record);
    if (!state || !record)
        co_return;
    const TimeRecord owner = *record;
    QFuture<QByteArray> reading = state->storage()->run(
        [filename, owner](HybridStorageService& facade) { return facade.loadImage(filename, owner); });
    try {
        const QByteArray bytes = co_await awaitOn(this, reading);
        // Bytes that do not decode give a null image, and the clipboard then keeps what it held.
        const QImage image = QImage::fromData(bytes);
        if (!image.isNull())
            QGuiApplication::clipboard()->setImage(image);
    } catch (const ServiceError& error) {
        qCCritical(AppLogger::storage, "loadImage: %s - %s", qUtf8Printable(filename),
                   qUtf8Printable(error.message()));
    }
}

} // namespace quorva

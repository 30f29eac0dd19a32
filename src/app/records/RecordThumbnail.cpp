/*
 * Draws one picture of a record as a Qt Quick item. Setting the record or completing the component
 * leads to load(), which checks its inputs and sends the storage service a job that reads the file
 * and runs decodeToFill(). A watcher brings the image back to the item, which keeps it and asks
 * for a repaint. The flag m_requested holds the item to one such job.
 */
#include "RecordThumbnail.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include "app/state/AppState.h"
#include "app/state/InstalledAppState.h"
#include "shared/storage/HybridStorageService.h"

namespace quorva {

RecordThumbnail::RecordThumbnail(QQuickItem* parent) : QQuickPaintedItem(parent) {
    m_state = installedAppState();
    setAntialiasing(true);
}

void RecordThumbnail::setRecord(const QVariantMap& record) {
    if (record == m_record)
        return;
    // A newer copy of the same record keeps what is shown; the strip reloads when it is built anew.
    m_record = record;
    emit recordChanged();
    if (isComponentComplete() && !m_requested)
        load();
}

void RecordThumbnail::setPosition(int position) {
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged();
}

void RecordThumbnail::componentComplete() {
    QQuickPaintedItem::componentComplete();
    // Values given in QML are set by now, so load() sees record and position together.
    load();
}

QImage RecordThumbnail::decodeToFill(const QByteArray& bytes, QSize size) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (original.isValid() && size.isValid() && !size.isEmpty()) {
        // Decode no larger than needed to fill the square; the reader scales while decoding.
        reader.setScaledSize(original.scaled(size, Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    if (image.isNull() || !size.isValid() || size.isEmpty())
        return image;
    // The reader's size and scaled size apply before the orientation is corrected, so a turned
    // photo may still not fill the target. For a 60x40 target, a 4000x3000 photo is decoded at
    // 60x45 and turned to 45x60; here it grows to 60x80, and the crop starts 20 pixels down.
    const QSize scaled = image.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    if (scaled != image.size())
        image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect crop((image.width() - size.width()) / 2, (image.height() - size.height()) / 2, size.width(),
                     size.height());
    return image.copy(crop);
}

void RecordThumbnail::load() {
    if (!m_state || m_record.isEmpty())
        return;
    const QStringList images = m_record.value(QStringLiteral("images")).toStringList();
    if (m_position < 0 || m_position >= images.size())
        return;
    std::optional<TimeRecord> record;
    try {
        record = TimeRecord::fromJson(QJsonObject::fromVariantMap(m_record));
    } catch (const std::exception&) {
        return;
    }
    // Set only once the inputs have passed, so a record refused above leaves a later setRecord()
    // free to try again.
    m_requested = true;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up to whole device pixels: 45 units at a ratio of 1.25 give 57. The minimum of 1
    // matters because decodeToFill() returns the picture unscaled for an empty size.
    const QSize target(qMax(1, qCeil(width() * ratio)), qMax(1, qCeil(height() * ratio)));
    const QString filename = images[m_position];
    QFuture<QImage> future =
        m_state->storage()->run([filename, record = *record, target](HybridStorageService& storage) {
            try {
                return decodeToFill(storage.loadImage(filename, record), target);
            } catch (...) {
                // A missing or unreadable file keeps the placeholder.
                return QImage();
            }
        });
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A cancelled job has no result to take, so this check must come before result().
        if (watcher->future().isCanceled() || watcher->future().resultCount() == 0)
            return;
        const QImage image = watcher->future().result();
        if (image.isNull())
            return;
        m_image = image;
        emit loadedChanged();
        update();
    });
    // Set after connecting, so that the finished signal cannot be missed.
    watcher->setFuture(future);
}

void RecordThumbnail::paint(QPainter* painter) {
    if (m_image.isNull())
        return;
    QPainterPath clip;
    clip.addRoundedRect(boundingRect(), 2, 2);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(clip);
    painter->drawImage(boundingRect(), m_image);
}

} // namespace quorva

#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorva {

class AppState;

// One image of a record, read through the data folder's storage and decoded there, off the main
// thread, at the size it is shown (so a large photo costs no more memory than its thumbnail).
// Until the image arrives, or when it cannot be read, the item draws nothing and the view shows its
// placeholder beneath.
class RecordThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY loadedChanged)

public:
    explicit RecordThumbnail(QQuickItem* parent = nullptr);

    const QVariantMap& record() const { return m_record; }
    void setRecord(const QVariantMap& record);
    int position() const { return m_position; }
    void setPosition(int position);
    bool isLoaded() const { return !m_image.isNull(); }
    QSize decodedSize() const { return m_image.size(); }

    void paint(QPainter* painter) override;

    // The image in `bytes`, scaled and cropped to fill `size` (device pixels); null when the bytes
    // are not an image.
    static QImage decodeToFill(const QByteArray& bytes, QSize size);

signals:
    void recordChanged();
    void positionChanged();
    void loadedChanged();

protected:
    void componentComplete() override;

private:
    void load();

    QPointer<AppState> m_state;
    QVariantMap m_record;
    int m_position = 0;
    QImage m_image;
    bool m_requested = false;
};

} // namespace quorva

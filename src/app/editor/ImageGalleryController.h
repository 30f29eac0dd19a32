#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "QuickLookPresenter.h"

namespace quorva {

class AppState;

// The image strip's logic: which of the record's images can be previewed, under which titles, and
// handing them to the preview; "Copy Image" puts one on the clipboard.
class ImageGalleryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The record whose images are shown, as its JSON object.
    Q_PROPERTY(QVariantMap record READ record WRITE setRecord NOTIFY recordChanged)

public:
    struct PreviewEntry {
        QString filename;
        QString title;
    };

    explicit ImageGalleryController(QObject* parent = nullptr);

    QVariantMap record() const { return m_record; }
    void setRecord(const QVariantMap& record);

    // The images whose thumbnails loaded, in the record's order, titled "Image <position>.<ext>".
    static QList<PreviewEntry> previewEntries(const QStringList& images, const QStringList& loaded);

    // Reads the loaded images through storage and shows those it could read, starting at
    // `filename` (or the first). A failure to show them becomes an error notice.
    Q_INVOKABLE void showPreview(const QStringList& loaded, const QString& filename);
    Q_INVOKABLE void copyImage(const QString& filename);

signals:
    void recordChanged();
    // The preview is up (or could not be shown); for tests and the busy cursor.
    void previewFinished();

private:
    QCoro::Task<> preview(QStringList loaded, QString filename);
    QCoro::Task<> copy(QString filename);

    QVariantMap m_record;
};

} // namespace quorva

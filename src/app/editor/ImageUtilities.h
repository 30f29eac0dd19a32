#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace quorva {

// Turns an image file of any format the image readers know into the bounded JPEG that is stored
// with a record: upright, at most 1920 pixels on its longer side, quality 80.
class ImageUtilities {
public:
    static constexpr int maxPixelSize = 1920;
    static constexpr int jpegQuality = 80;
    // The largest file read, far above any photo a camera makes.
    static constexpr qint64 maxFileBytes = qint64(100) * 1024 * 1024;

    // Nothing when the file cannot be opened, decoded or encoded, or is no regular file (a FIFO, a
    // device, a folder: opening one could wait forever) or is larger than maxFileBytes. Safe on any
    // thread.
    static std::optional<QByteArray> jpegData(const QString& path);
    // The same on a worker thread.
    static QFuture<std::optional<QByteArray>> jpegDataInBackground(const QString& path);
    // The name filter of a file dialog for every format the image readers accept.
    static QStringList readableImagePatterns();

    ImageUtilities() = delete;
};

} // namespace quorva

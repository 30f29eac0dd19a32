#pragma once

#include <QQuickAsyncImageProvider>

#include <memory>
#include <mutex>

namespace quorva {

class StorageActor;
class TimeRecord;

// Thumbnails and previews of a record's images, as "image://recordimage/<record id>/<start in ms>/
// <file name>": read through the data folder's storage off the GUI thread and decoded at the size
// they are shown at.
class RecordImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* name = "recordimage";

    // Adds the provider to the engine once; it follows the app state's data folder.
    static void installOn(QQmlEngine& engine);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    void setStorage(std::shared_ptr<StorageActor> storage);

    // The record's identifier and start as the id names them (the rest of the record is not needed
    // to find its files).
    static std::optional<std::pair<TimeRecord, QString>> parse(const QString& id);

private:
    std::mutex m_mutex;
    std::shared_ptr<StorageActor> m_storage;
};

} // namespace quorva

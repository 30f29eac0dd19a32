#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

namespace quorva {

// The in-process notifications between the intents and the application state. The two stop
// notifications reach their receivers inside the posting call (connect them directly); a receiver of
// dataChanged that must not run inside the poster connects with a queued connection.
class NotificationCenter : public QObject {
    Q_OBJECT

public:
    static const QString dataChangedName;    // "QuorvaDataChanged"
    static const QString timersStoppingName; // "QuorvaTimersStopping"
    static const QString timersStoppedName;  // "QuorvaTimersStopped"
    static const QString idsKey;             // "ids"

    explicit NotificationCenter(QObject* parent = nullptr);

    // The process-wide centre; use it from the main thread.
    static NotificationCenter& defaultCenter();

    void postDataChanged();
    void postTimersStopping(const QList<QUuid>& ids);
    void postTimersStopped(const QList<QUuid>& ids);
    // By name, with the record identifiers under "ids" (a list of QUuid or of their texts); a missing
    // or malformed list posts an empty one. Unknown names are ignored.
    void post(const QString& name, const QVariantMap& userInfo = {});

    // The identifiers under "ids", or none when the entry is missing or is not such a list.
    static QList<QUuid> idsFrom(const QVariantMap& userInfo);

signals:
    void dataChanged();
    void timersStopping(const QList<QUuid>& ids);
    void timersStopped(const QList<QUuid>& ids);
};

} // namespace quorva

#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/components/KeyedListModel.h"
#include "shared/models/TimeRecord.h"

namespace quorva {

class AppState;

// The running timers, in the app state's order, one row per record identifier.
class RunningTimersModel : public quorva::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    // Reads the installed app state when none is given.
    explicit RunningTimersModel(QObject* parent = nullptr);
    explicit RunningTimersModel(AppState* state, QObject* parent = nullptr);
    // Still running: the mini window leaves its editor when its record is gone.
    Q_INVOKABLE bool contains(const QString& recordId) const { return indexOfKey(recordId) >= 0; }

private:
    void refresh();
    QPointer<AppState> m_state;
};

// Today's finished records, newest start first, with the day's total (running timers counted up to
// the moment today's list last changed). Recomputed only when today's records change.
class TodayRecordsModel : public quorva::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString totalText READ totalText NOTIFY totalChanged)
    Q_PROPERTY(double totalSeconds READ totalSeconds NOTIFY totalChanged)

public:
    explicit TodayRecordsModel(QObject* parent = nullptr);

    QString totalText() const;
    double totalSeconds() const { return m_totalSeconds; }
    // The newest copy of a shown record (its JSON); empty when it is not among them.
    Q_INVOKABLE QVariantMap recordJson(const QString& recordId) const;
    // A change the editor saved: replaced where it stands until today's list takes it in.
    Q_INVOKABLE bool updateRecord(const QVariantMap& recordJson);

    static QList<TimeRecord> completedNewestFirst(const QList<TimeRecord>& todayRecords);

signals:
    void totalChanged();

private:
    void refresh();
    QPointer<AppState> m_state;
    double m_totalSeconds = 0;
};

// The soft-deleted records that can still be brought back, oldest first.
class PendingDeletionsModel : public quorva::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PendingDeletionsModel(QObject* parent = nullptr);

private:
    void refresh();
    QPointer<AppState> m_state;
};

// The error notices, oldest first.
class ErrorNoticesModel : public quorva::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ErrorNoticesModel(QObject* parent = nullptr);

private:
    void refresh();
    QPointer<AppState> m_state;
};

// The storage banner's texts, rebuilt whenever the warnings or the tags flag change.
class StorageWarningState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)

public:
    explicit StorageWarningState(QObject* parent = nullptr);

    bool isVisible() const { return !m_title.isEmpty(); }
    const QString& title() const { return m_title; }
    const QString& subtitle() const { return m_subtitle; }

signals:
    void changed();

private:
    void refresh();
    QPointer<AppState> m_state;
    QString m_title;
    QString m_subtitle;
};

} // namespace quorva

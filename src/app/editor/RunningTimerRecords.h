#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "shared/models/TimeRecord.h"

namespace quorva {

class AppState;

// The running timers as rows that keep their identity: a timer that stays running keeps its row
// (and so its editor and the edits in it) while its record is rewritten; rows come and go only as
// timers start and stop.
class RunningTimerRecords : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { RecordRole = Qt::UserRole + 1, RecordIdRole };

    explicit RunningTimerRecords(QObject* parent = nullptr);
    RunningTimerRecords(AppState* state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void refresh();

    QPointer<AppState> m_state;
    QList<TimeRecord> m_records;
};

} // namespace quorva

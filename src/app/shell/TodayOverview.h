#pragma once

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "KeyedListModel.h"

namespace quorva {

class AppState;

// The running timers and today's finished records as plain rows for the shell's interim main
// content (and the mini window's): id, title (the tag's name), comment, color, start, end.
class TodayOverview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorva::KeyedListModel* running READ running CONSTANT)
    Q_PROPERTY(quorva::KeyedListModel* today READ today CONSTANT)
    Q_PROPERTY(double todaySeconds READ todaySeconds NOTIFY todaySecondsChanged)

public:
    // On the installed App's state.
    explicit TodayOverview(QObject* parent = nullptr);
    explicit TodayOverview(AppState& state, QObject* parent = nullptr);

    KeyedListModel* running() { return &m_running; }
    KeyedListModel* today() { return &m_today; }
    double todaySeconds() const { return m_todaySeconds; }

signals:
    void todaySecondsChanged();

private:
    void refresh();

    AppState* m_state = nullptr;
    KeyedListModel m_running;
    KeyedListModel m_today;
    double m_todaySeconds = 0;
};

} // namespace quorva

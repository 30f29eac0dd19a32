#pragma once

#include <QFuture>
#include <QObject>

#include <functional>

namespace quorva {

// Loads overlap freely (a reload after a command, an outside change, a shortcut's notification),
// each awaiting storage while other work runs; their generations tell whose results may be shown.
// Each load begun takes the next generation, and so does every change that puts what is being read
// out of date (an outside change merged, another folder). A load's results are shown only while
// nothing as new is shown, and are dropped for a new run when a command here changed the lists after
// it began. It also knows when the windows have drawn the first load shown. Main thread only.
class LoadGenerations : public QObject {
    Q_OBJECT

public:
    explicit LoadGenerations(QObject* parent = nullptr);

    qint64 current() const { return m_current; }
    // A load begins: its generation. Loading lasts until every load begun has ended.
    qint64 begin();
    void end();
    bool isLoading() const { return m_inFlight > 0; }
    // What is on disk changed under the loads under way: none of them is the newest any more.
    void outdate() { ++m_current; }
    bool isNewest(qint64 generation) const { return generation == m_current; }

    // A command here changed the lists: the loads under way read the folder before it.
    void noteLocalChange() { m_localChange = m_current; }
    bool changedLocallySince(qint64 generation) const { return m_localChange >= generation; }

    // Whether a load's results may still be shown: nothing as new is shown.
    bool mayShow(qint64 generation) const { return m_shown < generation; }
    bool isShown(qint64 generation) const { return m_shown == generation; }
    // Its results are shown; whether they are the first shown.
    bool show(qint64 generation);

    // How the views tell when the windows have drawn what they hold now; the views install it. The
    // reads the first screen does not need wait for the frame that shows the first load, so that
    // they never hold it up: firstLoadDrawn() is done once that frame is drawn, at once after it.
    // Before the first load is shown, or without views, it is done once the events already waiting
    // have been handled.
    using ViewsDrawn = std::function<QFuture<void>()>;
    void setViewsDrawn(ViewsDrawn drawn) { m_viewsDrawn = std::move(drawn); }
    QFuture<void> firstLoadDrawn();
    // Whether the views tell when the first load shown is drawn.
    bool viewsDrawFirstLoad() const { return m_firstLoadDrawn.isValid(); }

    // Done once the events already waiting have been handled; cancelled when the context goes first.
    static QFuture<void> afterWaitingEvents(QObject* context);

signals:
    void isLoadingChanged();

private:
    qint64 m_current = 0;
    qint64 m_shown = 0;
    qint64 m_localChange = 0;
    int m_inFlight = 0;
    ViewsDrawn m_viewsDrawn;
    QFuture<void> m_firstLoadDrawn;
};

} // namespace quorva

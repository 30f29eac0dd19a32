#pragma once

#include <QFuture>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

#include "shared/storage/AutomergeStorageService.h"

namespace quorva {

class AppState;

// The one way the program quits. Once the edits typed just before are written, a quit from a window
// (Quit, closing the window without a tray) asks first while the data folder holds back changes (a
// full disk, a folder gone): "Keep Quorva Open" is the answer Return and Escape give; the other quits,
// and the program keeps the changes for its next start. A signal (a logout, a plain `kill`) quits
// without asking, keeping them the same way.
class QuitGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through App.quitGuard")
    Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
    Q_PROPERTY(QString message READ message NOTIFY askingChanged)

public:
    using Unwritten = AutomergeStorageService::UnwrittenChanges;
    // What the data folder holds back now.
    using UnwrittenQuery = std::function<QFuture<Unwritten>()>;

    QuitGuard(AppState& state, std::function<void()> quit, QObject* parent = nullptr);
    // Tests ask their own store, and end nothing.
    void setUnwrittenQuery(UnwrittenQuery query) { m_unwritten = std::move(query); }
    // What the storage held back as of its last operation, answered at once.
    void setPublishedQuery(std::function<Unwritten()> query) { m_published = std::move(query); }
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // The views' Qt.quit() (Quit, closing the window without a tray) comes here rather than ending
    // the program at once.
    void takeQuitFrom(QQmlEngine& engine);

    // From a window.
    void requestQuit();
    // From a signal.
    void quitWithoutAsking();

    bool asking() const { return m_asking; }
    QString message() const { return m_message; }
    Q_INVOKABLE void keepOpen();
    Q_INVOKABLE void quitKeepingChanges();

    static QString messageFor(const Unwritten& unwritten);

signals:
    void askingChanged();

private:
    void askOrQuit(const Unwritten& unwritten);
    // Ends the program, once.
    void quitNow();
    void setAsking(bool asking, const QString& message = {});

    AppState& m_state;
    std::function<void()> m_quit;
    UnwrittenQuery m_unwritten;
    std::function<Unwritten()> m_published;
    // Set while a quit waits for the storage's answer: whoever sets it first goes on.
    std::shared_ptr<bool> m_answered;
    bool m_signalled = false;
    bool m_quitCalled = false;
    // Between a quit asked for and its end, or its answer: a second request waits for it.
    bool m_quitting = false;
    bool m_asking = false;
    QString m_message;
};

} // namespace quorva

#include "QuitGuard.h"

#include "app/editor/QuitAfterEdits.h"
#include "app/state/AppState.h"
#include "shared/utilities/Logger.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <memory>
#include <utility>

namespace quorva {

namespace {

// How long a quit waits to learn whether the data folder holds back changes.
constexpr int answerLimitMs = 1000;

} // namespace

QuitGuard::QuitGuard(AppState& state, std::function<void()> quit, QObject* parent)
    : QObject(parent), m_state(state), m_quit(std::move(quit)) {
    m_unwritten = [&state] {
        return state.storage()->run([](HybridStorageService& storage) { return storage.unwrittenChanges(); });
    };
    m_published = [&state] { return state.storage()->published().unwritten; };
}

void QuitGuard::takeQuitFrom(QQmlEngine& engine) {
    QObject::disconnect(&engine, &QQmlEngine::quit, QCoreApplication::instance(), nullptr);
    connect(&engine, &QQmlEngine::quit, this, &QuitGuard::requestQuit);
}

void QuitGuard::requestQuit() {
    if (std::exchange(m_quitting, true))
        return;
    quitAfterPendingEdits(m_state, [this, guard = QPointer<QuitGuard>(this)] {
        if (!guard)
            return;
        // Asked after the edits were written: only what the data folder then refused counts. A
        // storage busy with a long read does not keep the program from quitting: its end keeps
        // whatever is not saved all the same.
        auto* watcher = new QFutureWatcher<Unwritten>(this);
        auto answered = std::make_shared<bool>(false);
        m_answered = answered;
        QTimer::singleShot(answerLimitMs, this, [this, watcher, answered] {
            if (std::exchange(*answered, true))
                return;
            watcher->deleteLater();
            // A storage busy with a long read (a slow disk): what it held back as of its last
            // operation, which was kept already, is asked about all the same.
            askOrQuit(m_published());
        });
        connect(watcher, &QFutureWatcher<Unwritten>::finished, this, [this, watcher, answered] {
            if (std::exchange(*answered, true))
                return;
            watcher->deleteLater();
            Unwritten unwritten;
            try {
                unwritten = watcher->result();
            } catch (const std::exception&) {
                // The storage failed to tell: quitting keeps whatever it holds anyway.
            }
            askOrQuit(unwritten);
        });
        watcher->setFuture(m_unwritten());
    });
}

void QuitGuard::quitWithoutAsking() {
    // A signal ends the program whatever a window's quit was doing: one asking ends now, one waiting
    // for the storage's answer stops waiting, one writing the edits just typed quits without asking
    // once they are written.
    m_signalled = true;
    if (std::exchange(m_asking, false)) {
        emit askingChanged();
        quitNow();
        return;
    }
    if (std::exchange(m_quitting, true)) {
        if (m_answered && !std::exchange(*m_answered, true))
            quitNow();
        return;
    }
    quitAfterPendingEdits(m_state, [this] { quitNow(); });
}

void QuitGuard::quitNow() {
    if (!std::exchange(m_quitCalled, true))
        m_quit();
}

void QuitGuard::askOrQuit(const Unwritten& unwritten) {
    if (!m_quitting)
        return;
    if (unwritten.documents == 0 || m_signalled) {
        quitNow();
        return;
    }
    qCInfo(AppLogger::app, "Quit asks first: %d changes not saved (%s)", unwritten.changes,
           qUtf8Printable(unwritten.reason));
    setAsking(true, messageFor(unwritten));
}

void QuitGuard::keepOpen() {
    if (!m_asking)
        return;
    m_quitting = false;
    m_answered.reset();
    setAsking(false);
}

void QuitGuard::quitKeepingChanges() {
    if (!m_asking)
        return;
    setAsking(false);
    quitNow();
}

QString QuitGuard::messageFor(const Unwritten& unwritten) {
    const QString changes = unwritten.changes == 1 ? QStringLiteral("1 change is")
                                                   : QStringLiteral("%1 changes are").arg(unwritten.changes);
    QString reason = unwritten.reason;
    if (!reason.endsWith(u'.'))
        reason += u'.';
    return QStringLiteral("%1 not saved in the data folder: %2\n\nIf you quit now, Quorva keeps them in a "
                          "folder of its own and saves them at its next start.")
        .arg(changes, reason);
}

void QuitGuard::setAsking(bool asking, const QString& message) {
    if (m_asking == asking && m_message == message)
        return;
    m_asking = asking;
    m_message = message;
    emit askingChanged();
}

} // namespace quorva

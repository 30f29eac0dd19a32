#include "ModalDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace quorva {

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// The views' windows and what is in them; the dialogs are widgets, with windows of their own.
bool inQuickWindow(QObject* watched) {
    return qobject_cast<QQuickWindow*>(watched) || qobject_cast<QQuickItem*>(watched);
}

} // namespace

ModalDialogs& ModalDialogs::instance() {
    static auto* shield = new ModalDialogs(QCoreApplication::instance());
    return *shield;
}

void ModalDialogs::shieldWhileOpen(QDialog* dialog) {
    if (dialog)
        instance().add(dialog);
}

void ModalDialogs::add(QDialog* dialog) {
    if (m_dialogs.contains(dialog))
        return;
    // Installed once: an application filter that sees no open dialog lets every event pass.
    if (!m_filtering) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filtering = true;
    }
    m_dialogs.append(dialog);
    connect(dialog, &QDialog::finished, this, [this, dialog] { remove(dialog); });
    connect(dialog, &QObject::destroyed, this, [this, dialog] { remove(dialog); });
}

void ModalDialogs::remove(QDialog* dialog) {
    m_dialogs.removeIf([dialog](const QPointer<QDialog>& open) { return !open || open == dialog; });
}

QDialog* ModalDialogs::front() {
    m_dialogs.removeIf([](const QPointer<QDialog>& open) { return !open; });
    return m_dialogs.isEmpty() ? nullptr : m_dialogs.last().data();
}

bool ModalDialogs::eventFilter(QObject* watched, QEvent* event) {
    if (!isInput(event->type()) || !inQuickWindow(watched))
        return false;
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
                       event->type() == QEvent::ShortcutOverride;
    const int key = isKey ? static_cast<QKeyEvent*>(event)->key() : 0;
    // The key that answered a dialog goes no further once the dialog has closed either.
    if (m_answeringKey && key == m_answeringKey) {
        if (event->type() == QEvent::KeyRelease)
            m_answeringKey = 0;
        event->accept();
        return true;
    }
    QDialog* dialog = front();
    if (!dialog)
        return false;
    // Accepted, a shortcut override keeps the key from the window's shortcuts as well (the sheet's
    // Escape among them), which Qt looks up before it asks whether a dialog blocks the window.
    event->accept();
    if (key == Qt::Key_Escape && event->type() != QEvent::KeyRelease) {
        m_answeringKey = key;
        dialog->reject();
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        dialog->raise();
        dialog->activateWindow();
    }
    return true;
}

} // namespace quorva

#include "ButtonKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace quorva {

namespace {

bool isReturn(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

// A button that Space presses: any of Qt Quick's buttons that is not a switch or check box.
bool pressedBySpace(QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    return item && item->inherits("QQuickAbstractButton") && item->hasActiveFocus() && item->isEnabled() &&
           !item->property("checkable").toBool();
}

} // namespace

void ButtonKeys::install() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || application->findChild<ButtonKeys*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new ButtonKeys(application));
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!isReturn(key) || !pressedBySpace(watched))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // The focused button takes the key before any window shortcut for Return does.
        event->accept();
        return true;
    }
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key.isAutoRepeat());
    QCoreApplication::sendEvent(watched, &space);
    event->accept();
    return true;
}

} // namespace quorva

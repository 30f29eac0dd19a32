#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;

namespace quorva {

// The desktop's own dialogs (file and folder dialogs) in front of the windows. Qt keeps input from
// the windows under a modal dialog of its own, but the GTK, KDE or portal dialog that stands in for
// it is no window of Qt's, and the window manager may still give the window behind it the keys
// and the presses: Escape would close the sheet under the dialog, letters go into a field behind.
// While such a dialog is open, no key, press or wheel reaches the Qt Quick windows: Escape answers
// the dialog as its Cancel does, any other key or press brings it to the front. When the dialog
// closes, the keys are where they were in the window under it.
class ModalDialogs : public QObject {
    Q_OBJECT

public:
    // Shields the windows from now until the dialog finishes or goes.
    static void shieldWhileOpen(QDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static ModalDialogs& instance();
    using QObject::QObject;
    void add(QDialog* dialog);
    void remove(QDialog* dialog);
    QDialog* front();

    QList<QPointer<QDialog>> m_dialogs;
    bool m_filtering = false;
    // The key that answered a dialog, until it is released.
    int m_answeringKey = 0;
};

} // namespace quorva

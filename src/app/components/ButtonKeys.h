#pragma once

#include <QObject>

namespace quorva {

// Return and Enter press the focused button as Space does, as KDE and GNOME users expect of a
// button they tabbed to; Qt Quick's controls answer Space alone. One filter on the application
// serves every button of every window: push buttons, tool buttons, round buttons, menu items and
// button rows. A switch or check box leaves Return to the sheet around it (its default answer).
class ButtonKeys : public QObject {
    Q_OBJECT

public:
    // Once per application; the filter lives as long as the application.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace quorva

#pragma once

// Checks that what a window shows can be read: every visible text item is compared, as drawn, with
// the background it is drawn on.

#include <QQuickWindow>
#include <QString>
#include <QStringList>

namespace quorva::test {

struct TextContrastReport {
    // Texts that were on screen and could be judged (not hidden under other items).
    QStringList judged;
    // "name "text": 1.4 (#1c1c1e on #232326)" for each text below the minimum.
    QStringList unreadable;
};

// Grabs the window and, for every visible, enabled text item (Text, TextInput, TextEdit and the
// controls built on them), takes the commonest colour under its text as the background and the
// item's colour (blended by its opacity) as the text, and reports those whose WCAG contrast ratio is
// below `minimumContrast`. A text whose colour appears nowhere in its box is covered by something
// else and is not judged, unless text and background are too alike to be told apart at all.
// With `root`, only the texts inside it are judged (a sheet over a dimmed window).
TextContrastReport checkTextContrast(QQuickWindow* window, double minimumContrast,
                                     QQuickItem* root = nullptr);

} // namespace quorva::test

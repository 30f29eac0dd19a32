#pragma once

// The desktop's file dialog (a QFileDialog) as a user meets it in the view tests.

#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

namespace quorva::test {

// The dialog's name field, once the dialog is in front and the field has the focus: while the field
// has no focus, the dialog takes its text for a selection made in its list, and Return may go into
// a folder instead of taking the typed path. Fails the test and returns nullptr when it never is.
inline QLineEdit* fileNameField(QFileDialog* dialog) {
    auto* field = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    EXPECT_TRUE(field) << "the dialog has no name field";
    if (!field)
        return nullptr;
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, 15000)) << "the dialog never came to the front";
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 15000)) << "the name field has no focus";
    return field->hasFocus() ? field : nullptr;
}

// A path pasted into the name field and Return pressed, as a user does with a path: typing it would
// raise the completer over the field. Returns whether the field could be reached.
inline bool pasteAndAccept(QFileDialog* dialog, const QString& path) {
    QLineEdit* field = fileNameField(dialog);
    if (!field)
        return false;
    field->setText(path);
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

} // namespace quorva::test

/*
 * Drives FilePicker and FolderPicker through real key presses in Qt's file dialog and checks what
 * they report and where they open. The fixture prepares a start folder and a second folder with
 * files; the tests open a picker, type into the dialog's file name field, press Return, and
 * compare the accepted URLs. One test goes through a QML window and its button, the others make
 * pickers directly in C++. Dialogs and their folder lists may need the event loop to catch up, so
 * most steps wait for a condition before going on.
 */
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "FileDialogs.h"
#include "QuickTestSupport.h"
#include "app/components/FilePicker.h"
#include "app/components/FolderPicker.h"

namespace quorva {
namespace {

// The test supplies `pictures` on loading and reads the accepted URLs back from `picked`. The
// value of `rememberAs` is the key under which a second picker finds the same last folder, so the
// test below has to repeat it exactly.
const char* const kPickerWindow = R"qml(
import QtQuick
import QtQuick.Controls
import Quorva
Window {
    width: 400; height: 200
    property var picked: []
    property url pictures
    Button { objectName: "addPhotoButton"; text: "Add Photo"; onClicked: picker.open() }
    FilePicker {
        id: picker; objectName: "picker"; title: "Add Photo"
        mode: FilePicker.OpenFiles; rememberAs: "pickerTestImages"; startFolder: pictures
        nameFilters: ["Images (*.png *.jpg)"]
        onAccepted: urls => picked = urls
    }
})qml";

// Qt's own file dialog stands in for the desktop's (the offscreen platform has none); a user types
// into its file name field as they would into the desktop's.
class FilePickerDialog : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a test may delete folders in here without
    // disturbing the next one; the directory is removed with the fixture.
    QTemporaryDir home;
    QString pictures;
    QString elsewhere;

    void SetUp() override {
        pictures = home.filePath(QStringLiteral("Bilder"));
        elsewhere = home.filePath(QStringLiteral("Trip"));
        ASSERT_TRUE(QDir().mkpath(pictures));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        // The format is passed to save explicitly because "notes.txt" has no image suffix to
        // derive it from. That file lies outside the picker's "*.png *.jpg" filter.
        for (const char* name : {"beach.png", "harbour.png", "notes.txt"}) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::blue);
            ASSERT_TRUE(image.save(QDir(elsewhere).filePath(QString::fromLatin1(name)), "PNG"));
        }
    }

    // A null picker is passed on as a null dialog.
    static QLineEdit* fileNameField(FilePicker* picker) {
        return test::fileNameField(picker ? picker->dialog() : nullptr);
    }
    // Selecting everything first makes the new text replace what the field held, such as the
    // folder typed a step earlier.
    static void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

TEST_F(FilePickerDialog, StartsInPicturesTakesSeveralImagesAndReopensWhereTheyWere) {
    test::QuickHarness harness;
    ASSERT_TRUE(
        harness.load(QString::fromUtf8(kPickerWindow), {{"pictures", QUrl::fromLocalFile(pictures)}}));
    auto* picker = qobject_cast<FilePicker*>(harness.find(QStringLiteral("picker")));
    ASSERT_TRUE(picker);

    harness.click(QStringLiteral("addPhotoButton"));
    // The picker opens from a click handled in QML, so its dialog is not touched until it reports
    // being visible.
    ASSERT_TRUE(harness.waitFor([&] { return picker->isVisible(); }));
    EXPECT_EQ(QDir(picker->dialog()->directory()).absolutePath(), QDir(pictures).absolutePath());
    EXPECT_EQ(picker->dialog()->fileMode(), QFileDialog::ExistingFiles);

    // Into the trip's folder, then two pictures at once.
    QLineEdit* field = fileNameField(picker);
    ASSERT_TRUE(field);
    // Return on the path of a folder makes the dialog enter it instead of accepting it, so the
    // picker stays open and the same field serves for the names.
    type(field, elsewhere);
    ASSERT_TRUE(harness.waitFor([&] {
        return QDir(picker->dialog()->directory()).absolutePath() == QDir(elsewhere).absolutePath();
    }));
    // Several names in one field are each put in quotes, the form QFileDialog reads as separate
    // files.
    type(field, QStringLiteral("\"beach.png\" \"harbour.png\""));
    ASSERT_TRUE(harness.waitFor([&] { return !picker->isVisible(); }));
    const QVariantList picked = QQmlProperty::read(harness.root(), QStringLiteral("picked")).toList();
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0].toUrl(), QUrl::fromLocalFile(QDir(elsewhere).filePath(QStringLiteral("beach.png"))));
    EXPECT_EQ(picked[1].toUrl(),
              QUrl::fromLocalFile(QDir(elsewhere).filePath(QStringLiteral("harbour.png"))));

    // The next time, and in a picker made later for the same purpose, the trip's folder again.
    harness.click(QStringLiteral("addPhotoButton"));
    ASSERT_TRUE(harness.waitFor([&] { return picker->isVisible(); }));
    EXPECT_EQ(QDir(picker->dialog()->directory()).absolutePath(), QDir(elsewhere).absolutePath());
    picker->close();
    EXPECT_TRUE(harness.waitFor([&] { return !picker->isVisible(); }));
    // A separate object with the same key but another start folder: finding the trip's folder
    // shows that the memory belongs to the key and takes precedence over the start folder.
    FilePicker later;
    later.setRememberAs(QStringLiteral("pickerTestImages"));
    later.setStartFolder(QUrl::fromLocalFile(pictures));
    EXPECT_EQ(QDir(later.initialFolder()).absolutePath(), QDir(elsewhere).absolutePath());

    // A remembered folder that is gone falls back to the start folder.
    ASSERT_TRUE(QDir(elsewhere).removeRecursively());
    // Asked again of the same picker, so initialFolder must look at the disk on each call and not
    // keep its earlier answer.
    EXPECT_EQ(QDir(later.initialFolder()).absolutePath(), QDir(pictures).absolutePath());
}

TEST_F(FilePickerDialog, SavingOffersTheSuggestedNameInItsFolder) {
    FilePicker picker;
    picker.setMode(FilePicker::SaveFile);
    picker.setAcceptLabel(QStringLiteral("Save"));
    picker.setSelectedFile(
        QUrl::fromLocalFile(QDir(pictures).filePath(QStringLiteral("Quorva_2025-03-01_2025-03-31.csv"))));
    // The connected lambda writes to this local by reference, so no event may reach it after the
    // test ends.
    QList<QUrl> saved;
    QObject::connect(&picker, &FilePicker::accepted, [&](const QList<QUrl>& urls) { saved = urls; });
    picker.open();
    ASSERT_TRUE(picker.dialog());
    EXPECT_EQ(picker.dialog()->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(QDir(picker.dialog()->directory()).absolutePath(), QDir(pictures).absolutePath());
    QLineEdit* field = fileNameField(&picker);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Quorva_2025-03-01_2025-03-31.csv"));
    // The folder is still empty, so no question about overwriting comes between Return and the
    // result. The signal is expected during the key press itself, as nothing waits before the
    // check.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0], QUrl::fromLocalFile(
                            QDir(pictures).filePath(QStringLiteral("Quorva_2025-03-01_2025-03-31.csv"))));
}

// A path typed into the dialog raises its list of completions, a window of its own over the
// one the dialog came from; Return takes the path and the list goes with the dialog, in the file
// and in the folder dialog alike.
TEST_F(FilePickerDialog, TheCompletionsOfATypedPathCloseWithTheDialog) {
    // Counts the completion lists now on screen among the dialog's completers; popup() can be
    // null, for instance for inline completion.
    const auto shownCompletions = [](QFileDialog* dialog) {
        int shown = 0;
        for (QCompleter* completer : dialog->findChildren<QCompleter*>())
            shown += completer->popup() && completer->popup()->isVisible() ? 1 : 0;
        return shown;
    };
    // Comparing the end of the completion accepts a bare name as well as a full path.
    const auto offers = [](QFileDialog* dialog, const QString& name) {
        const QList<QCompleter*> completers = dialog->findChildren<QCompleter*>();
        return std::any_of(completers.begin(), completers.end(), [&](QCompleter* completer) {
            return completer->popup() && completer->popup()->isVisible() &&
                   completer->currentCompletion().endsWith(name);
        });
    };
    // Into the field of the dialog in front, the folder pasted, as users do with paths, then the
    // name. The completions come from the dialog's list of the folder, read on a thread of its own:
    // the name is typed once that list holds it.
    const auto typeInto = [&](QFileDialog* dialog, const QString& folder, const QString& name,
                              test::QuickHarness& harness) {
        QLineEdit* field = test::fileNameField(dialog);
        // A failed ASSERT leaves this lambda but not the test that called it, so the checks after
        // each call still run.
        ASSERT_TRUE(field);
        // An empty folder means that the name is typed relative to where the dialog already is.
        const QString parent = folder.isEmpty() ? dialog->directory().absolutePath() : folder;
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_TRUE(model);
        const auto listed = [&] {
            // The index is looked up anew on each poll, because the model fills in its rows while
            // the test waits.
            const QModelIndex inside = model->index(parent);
            for (int row = 0; row < model->rowCount(inside); ++row) {
                if (model->index(row, 0, inside).data().toString() == name)
                    return true;
            }
            return false;
        };
        // Without the slash the name would run on from the folder, as in "Tripharbour.png", and
        // the completer would not look inside it.
        if (!folder.isEmpty())
            QTest::keyClicks(field, folder + u'/');
        ASSERT_TRUE(harness.waitFor(listed)) << "the dialog never listed " << name.toStdString();
        QTest::keyClicks(field, name);
        // Return must come while the list is showing; otherwise the later check that it closed
        // would pass without testing anything.
        ASSERT_TRUE(harness.waitFor([&] { return offers(dialog, name); }))
            << "the completions never offered " << name.toStdString() << "; the field holds "
            << field->text().toStdString();
        QTest::keyClick(field, Qt::Key_Return);
    };
    test::QuickHarness harness;
    ASSERT_TRUE(
        harness.load(QString::fromUtf8(kPickerWindow), {{"pictures", QUrl::fromLocalFile(pictures)}}));

    // The loaded window's own picker stays unused here; this one and the folder picker below are
    // made in C++.
    FilePicker files;
    files.setMode(FilePicker::OpenFile);
    QList<QUrl> picked;
    QObject::connect(&files, &FilePicker::accepted, [&](const QList<QUrl>& urls) { picked = urls; });
    files.open();
    ASSERT_TRUE(files.dialog());
    typeInto(files.dialog(), elsewhere, QStringLiteral("harbour.png"), harness);
    ASSERT_TRUE(harness.waitFor([&] { return !files.dialog()->isVisible(); })) << "the dialog stayed open";
    ASSERT_EQ(picked,
              QList<QUrl>{QUrl::fromLocalFile(QDir(elsewhere).filePath(QStringLiteral("harbour.png")))});
    EXPECT_EQ(shownCompletions(files.dialog()), 0) << "the file dialog's completions stayed on screen";

    FolderPicker folders;
    folders.setStartFolder(QUrl::fromLocalFile(home.path()));
    QUrl chosen;
    QObject::connect(&folders, &FolderPicker::accepted, [&](const QUrl& folder) { chosen = folder; });
    folders.open();
    // Held weakly because closing may destroy the dialog; the wait below accepts a deleted dialog
    // as well as a hidden one.
    QPointer<QFileDialog> dialog = folders.dialog();
    ASSERT_TRUE(dialog);
    // The lists are collected before typing, since a dialog that is gone can no longer be searched
    // for them. Each is held weakly too, and a deleted list counts as closed.
    const QList<QCompleter*> completers = dialog->findChildren<QCompleter*>();
    QList<QPointer<QWidget>> lists;
    for (QCompleter* completer : completers)
        lists.append(completer->popup());
    // The start folder is the temporary directory, which holds "Trip", so the bare name is enough.
    typeInto(dialog, QString(), QStringLiteral("Trip"), harness);
    ASSERT_TRUE(harness.waitFor([&] { return !dialog || !dialog->isVisible(); })) << "the dialog stayed open";
    EXPECT_EQ(chosen, QUrl::fromLocalFile(elsewhere)) << "the typed folder was not taken";
    for (const QPointer<QWidget>& list : lists)
        EXPECT_FALSE(list && list->isVisible()) << "the folder dialog's completions stayed on screen";
}

} // namespace
} // namespace quorva

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include "app/shell/Application.h"

Q_IMPORT_QML_PLUGIN(QuorvaPlugin)

// Views need a full application object (the tray and dialogs are widgets), the same style as the
// program, and the event loop that the state's coroutines resume through.
int main(int argc, char** argv) {
    // Headless unless a test run asks for a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings the views write (window state, switches) go to a folder of this run, never the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    // Previews and shared files, too, go to a temporary folder of this run.
    QTemporaryDir temporary;
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    QApplication application(argc, argv);
    quorva::setApplicationIdentity();
    quorva::applyViewLook();
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*.info=false"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

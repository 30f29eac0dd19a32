#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include <optional>

#include "app/shell/Application.h"

Q_IMPORT_QML_PLUGIN(QuorvaPlugin)

namespace {

// Every test gets a temporary folder of its own, removed after it: exports, previews and shared
// files that the views write "to the temporary folder" never meet those of another test.
class OwnTemporaryFolder : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        m_folder.emplace();
        qputenv("TMPDIR", m_folder->path().toUtf8());
    }
    void OnTestEnd(const testing::TestInfo&) override {
        if (m_processFolder.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_processFolder);
        m_folder.reset();
    }

private:
    const QByteArray m_processFolder = qgetenv("TMPDIR");
    std::optional<QTemporaryDir> m_folder;
};

} // namespace

// Views need a full application object (the tray and dialogs are widgets), the same style as the
// program, and the event loop that the state's coroutines resume through.
int main(int argc, char** argv) {
    // Headless unless a test run asks for a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings the views write (window state, switches), the command line's path file and the
    // caches go to folders of this run, never the user's, also when the program is run by hand.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(settings.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(settings.filePath(QStringLiteral("cache"))));
    // Previews and shared files, too, go to a temporary folder of this run.
    QTemporaryDir temporary;
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    QApplication application(argc, argv);
    quorva::setApplicationIdentity();
    quorva::applyViewLook();
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*.info=false"));
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new OwnTemporaryFolder);
    return RUN_ALL_TESTS();
}

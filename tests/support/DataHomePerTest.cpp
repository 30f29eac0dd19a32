#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

// The changes a store keeps when its data folder refuses them outlive the store, in the data home;
// a test's kept changes of a folder long deleted would be named in a later test's storage warnings.
// Each test has a data home of its own, inside the one the process was given.
class DataHomePerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override {
        if (m_processHome.isEmpty())
            m_processHome = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
        // A parameterised test's name holds a slash.
        const QString name =
            QStringLiteral("%1.%2")
                .arg(QString::fromUtf8(test.test_suite_name()), QString::fromUtf8(test.name()))
                .replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString home = m_processHome + QStringLiteral("/tests/") + name;
        QDir().mkpath(home);
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    }
    void OnTestEnd(const testing::TestInfo&) override {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_processHome));
    }

private:
    QString m_processHome;
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new DataHomePerTest);
    return true;
}();

} // namespace

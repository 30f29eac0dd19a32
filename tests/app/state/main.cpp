#include <QCoreApplication>
#include <QLoggingCategory>

#include <gtest/gtest.h>

// The state's coroutines resume through the event loop, so the tests need an application object.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*.info=false"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

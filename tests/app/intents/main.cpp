#include <QCoreApplication>
#include <QLoggingCategory>

#include <gtest/gtest.h>

// Intents, the host and the application state resume through the event loop.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*.info=false"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Writes demo records into a data folder, for pictures of the real program:
//     quorva_demo_data DIR

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>

#include <cstdio>

#include "DemoRecords.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("dev.quorva.app.*.info=false"));
    if (argc != 2) {
        std::fputs("usage: quorva_demo_data DIR\n", stderr);
        return 2;
    }
    quorva::test::writeDemoRecords(QString::fromLocal8Bit(argv[1]), QDateTime::currentDateTime());
    return 0;
}

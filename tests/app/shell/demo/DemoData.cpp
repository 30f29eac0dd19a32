// Writes demo records into a data folder, for pictures of the real program:
//     quorva_demo_data DIR

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

#include "DemoRecords.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: quorva_demo_data DIR\n", stderr);
        return 2;
    }
    quorva::test::writeDemoRecords(QString::fromLocal8Bit(argv[1]), QDateTime::currentDateTime());
    return 0;
}

// Usage: storage_test_writer FOLDER WRITER TIMERS
//
// Starts and stops TIMERS timers in FOLDER as one writer process would, adding one tag per timer and
// renaming the previous one, and prints the identifier of every record it wrote, one per line.

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <cstdio>

#include "shared/storage/AutomergeStorageService.h"
#include "shared/utilities/UuidText.h"

using namespace quorva;

namespace {

QString tagName(int writer, int timer) {
    return QStringLiteral("w%1-%2").arg(writer).arg(timer);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: storage_test_writer FOLDER WRITER TIMERS\n");
        return 2;
    }
    const int writer = arguments[2].toInt();
    const int timers = arguments[3].toInt();
    AutomergeStorageService store(arguments[1]);
    QTextStream out(stdout);
    try {
        for (int timer = 0; timer < timers; ++timer) {
            const QUuid tagId = QUuid::createUuid();
            TimeRecord record(QUuid::createUuid(), QDateTime::currentDateTimeUtc(), std::nullopt, tagId,
                              QStringLiteral("writer %1 timer %2").arg(writer).arg(timer), {}, {});
            store.saveRecord(record);
            store.mutateTags([&](QList<Tag> tags) {
                tags.append(Tag(tagId, tagName(writer, timer), QStringLiteral("#336699"),
                                QDateTime::currentDateTimeUtc(), false));
                for (Tag& tag : tags) {
                    if (timer > 0 && tag.name() == tagName(writer, timer - 1))
                        tag.setName(tagName(writer, timer - 1) + QStringLiteral("-done"));
                }
                return tags;
            });
            record.setEndTime(QDateTime::currentDateTimeUtc().addMSecs(1));
            store.updateRecord(record);
            out << UuidText::format(record.id()) << '\n';
            out.flush();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "writer %d failed: %s\n", writer, error.what());
        return 1;
    }
    return 0;
}

#pragma once

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "support/Dates.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "support/Records.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <ostream>

// Helpers shared by the legacy-store and migration tests. Everything runs in UTC so that the
// fixture file names (start seconds in local time) are the same on every machine.
namespace legacytest {

// The facade tests share the legacy fixture tree.
inline const QString fixtureFolder =
    QDir::cleanPath(QStringLiteral(QUORVA_SHARED_TESTS_DIR "/legacy/data/legacy-folder"));

inline QUuid uuid(const char* text) {
    return QUuid::fromString(QLatin1String(text));
}

// The records of the fixture tree.
inline const QUuid reviewId = uuid("A1000000-0000-4000-8000-000000000001");
inline const QUuid morningId = uuid("A1000000-0000-4000-8000-000000000002");
inline const QUuid fractionalId = uuid("A1000000-0000-4000-8000-000000000003");
inline const QUuid runningId = uuid("A1000000-0000-4000-8000-000000000004");
inline const QString reviewImage =
    QStringLiteral("A1000000-0000-4000-8000-000000000001_B2000000-0000-4000-8000-000000000001.jpg");

inline void copyFixture(const QString& to) {
    std::filesystem::copy(fixtureFolder.toStdString(), to.toStdString(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

using quorva::test::idsOf;
using quorva::test::makeRecord;
using quorva::test::readFile;
using quorva::test::utc;
using quorva::test::writeFile;

// Runs the call and returns the what() of the exception of type E it throws (empty if none).
template <typename E> QString errorText(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace legacytest

using quorva::Tag;
using quorva::TimeRecord;

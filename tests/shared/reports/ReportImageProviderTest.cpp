/*
 * Checks how an image provider finds a record by id, asks a loader for the bytes and turns a
 * thrown error into one log entry and an empty result. The loader is a lambda over FakeStorage,
 * whose call list shows what was requested. The fixture routes Qt's log output into a list from
 * SetUp to TearDown, so a test can read results, storage calls and logs side by side.
 */
#include "shared/reports/ReportImageProvider.h"

#include "ReportTestSupport.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorva;
using namespace quorva::testing;

namespace {

struct CapturedLog {
    QtMsgType type;
    QString category;
    QString message;
};

// Qt takes a plain function as message handler, so the handler cannot hold the fixture and reaches
// the running test's list through this pointer. It is null between tests.
QList<CapturedLog>* g_logs = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_logs)
        g_logs->append({type, QString::fromUtf8(context.category), message});
}

// Stands in for the storage facade: reads from a table, throws like it does for a missing file.
struct FakeStorage {
    QList<std::pair<QString, QDateTime>> calls;

    QByteArray loadImage(const QString& filename, const TimeRecord& record) {
        // Recorded before the throw below, so a failed read still shows up as a call.
        calls.append({filename, record.startTime()});
        if (filename == "missing.jpg")
            throw std::runtime_error("Image not found: missing.jpg");
        return "bytes of " + filename.toUtf8();
    }
};

class ReportImageProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_logs = &logs;
        previous = qInstallMessageHandler(captureLog);
    }
    void TearDown() override {
        // The handler goes back first, so captureLog is no longer installed when the pointer to
        // the list is cleared.
        qInstallMessageHandler(previous);
        g_logs = nullptr;
    }

    ReportImageProvider provider(const QList<TimeRecord>& records) {
        // The loader captures this, so a provider must not outlive the fixture.
        return ReportImageProvider(
            [this](const QString& name, const TimeRecord& record) { return storage.loadImage(name, record); },
            records);
    }

    FakeStorage storage;
    QList<CapturedLog> logs;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(ReportImageProviderTest, UnknownRecordsNeverReachStorage) {
    EXPECT_FALSE(provider({}).loadImageData("a.jpg", uuid(1)).has_value());
    EXPECT_FALSE(provider({record(2, at(berlin(), 2025, 3, 1), at(berlin(), 2025, 3, 1, 1))})
                     .loadImageData("a.jpg", uuid(1))
                     .has_value());
    EXPECT_TRUE(storage.calls.isEmpty());
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(ReportImageProviderTest, StoredBytesComeBackUnchanged) {
    auto p = provider({record(1, at(berlin(), 2025, 3, 1), at(berlin(), 2025, 3, 1, 1))});
    EXPECT_EQ(p.loadImageData("a.webp", uuid(1)), QByteArray("bytes of a.webp"));
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(ReportImageProviderTest, AFailedReadIsLoggedOnceAndTheNextServed) {
    auto p = provider({record(1, at(berlin(), 2025, 3, 1), at(berlin(), 2025, 3, 1, 1))});
    EXPECT_FALSE(p.loadImageData("missing.jpg", uuid(1)).has_value());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].type, QtCriticalMsg);
    EXPECT_TRUE(logs[0].category.endsWith("storage"));
    EXPECT_EQ(logs[0].message, "ReportImageProvider: Failed to load missing.jpg for record "
                               "00000000-0000-0000-0000-000000000001: Image not found: missing.jpg");
    EXPECT_EQ(p.loadImageData("b.jpg", uuid(1)), QByteArray("bytes of b.jpg"));
    EXPECT_EQ(logs.size(), 1);
}

TEST_F(ReportImageProviderTest, TheFirstOfTwoRecordsWithOneIdCounts) {
    auto p = provider({record(1, at(berlin(), 2025, 3, 1), at(berlin(), 2025, 3, 1, 1)),
                       record(1, at(berlin(), 2025, 4, 1), at(berlin(), 2025, 4, 1, 1))});
    // The start time passed to storage is what tells the two records apart: 1 March means the
    // first was picked, 1 April the second.
    p.loadImageData("a.jpg", uuid(1));
    ASSERT_EQ(storage.calls.size(), 1);
    EXPECT_EQ(storage.calls[0].second, at(berlin(), 2025, 3, 1));
}

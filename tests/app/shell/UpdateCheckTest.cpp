/*
 * Drives UpdateCheckService with a scripted fetcher, a clock that tests set by hand and a settings
 * file in a temporary folder, so no test waits for real time or a real server. A check starts a
 * fetch at once, the test answers it when it chooses, and a turn of the event loop lets the
 * service store the result. Settings outlive each service, so making another one on them stands
 * for a relaunch. The later tests compare version strings in a table and run the default fetcher
 * against an HTTP server on the loopback interface.
 */
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <deque>

#include "QuickTestSupport.h"
#include "app/shell/UpdateCheckService.h"

namespace quorva {
namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
const QUrl manifestURL(QStringLiteral("https://quorva.example/downloads/version.json"));

// Answers fetches in the order they were made, when the test says so.
class ScriptedFetcher : public UpdateManifestFetching {
public:
    // The promise is shared between this entry and the suspended fetchManifest() frame, so either
    // may go first.
    struct Pending {
        QUrl url;
        std::shared_ptr<QPromise<ManifestFetch>> promise;
    };
    std::deque<Pending> pending;
    int calls = 0;
    std::function<void()> onFetch;

    // A QCoro task runs up to its first suspension when called, so the count and the pending entry
    // are in place as soon as the call returns. It then stays suspended until answer() finishes
    // the promise.
    QCoro::Task<ManifestFetch> fetchManifest(QUrl url) override {
        ++calls;
        auto promise = std::make_shared<QPromise<ManifestFetch>>();
        promise->start();
        pending.push_back({url, promise});
        if (onFetch)
            onFetch();
        QFuture<ManifestFetch> future = promise->future();
        co_return co_await future;
    }

    // Entries are never removed, so an index is the fetch's place in call order, from 0, and
    // fetches can be answered out of order. The index must be below calls, since the deque does
    // not check it.
    void answer(std::size_t index, ManifestFetch fetch) {
        pending[index].promise->addResult(std::move(fetch));
        pending[index].promise->finish();
    }
};

ManifestFetch version(const char* text) {
    return {UpdateManifest{QString::fromLatin1(text), QStringLiteral("https://quorva.example/downloads/")},
            {}};
}

class UpdateCheck : public testing::Test {
protected:
    // Declared before the settings so that the folder exists when their path is built and is
    // removed only after they are destroyed.
    QTemporaryDir folder;
    std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    std::shared_ptr<ScriptedFetcher> fetcher = std::make_shared<ScriptedFetcher>();
    // The lambda in make() reads this through the fixture, so assigning it moves the time for
    // services that already exist too.
    QDateTime now = start;
    test::QuickHarness loop; // an event loop for the coroutines

    // Every service from one test shares the same settings and fetcher, and reports 1.2 as the
    // running version. It must not outlive the fixture, whose clock it calls.
    std::unique_ptr<UpdateCheckService> make(QUrl url = manifestURL) {
        return std::make_unique<UpdateCheckService>(
            defaults, fetcher, [this] { return now; }, QStringLiteral("1.2"), url);
    }
    // Finishing a promise only schedules the waiting coroutine, so call this after answer() and
    // before checking what the service stored.
    void settle() { loop.processEvents(10); }
};

TEST_F(UpdateCheck, RemembersTheFirstLaunchOnceAndPromptsAfterSevenDays) {
    auto service = make();
    EXPECT_EQ(defaults->value(UpdateCheckService::firstLaunchKey).toDateTime(), start);
    // One hour short of the delay, the prompt must stay hidden. The same step shows that a second
    // service keeps the stored first launch, since the clock no longer equals start.
    now = start.addSecs(UpdateCheckService::promptDelaySeconds - 3600);
    auto later = make();
    EXPECT_EQ(defaults->value(UpdateCheckService::firstLaunchKey).toDateTime(), start);
    EXPECT_FALSE(later->shouldShowEnablePrompt());
    // The limit is inclusive: exactly the delay after the first launch is enough.
    now = start.addSecs(UpdateCheckService::promptDelaySeconds);
    EXPECT_TRUE(later->shouldShowEnablePrompt());

    later->dismissPromptForever();
    EXPECT_FALSE(later->shouldShowEnablePrompt());
    // A new service sees the dismissal, so it was written to the settings and not just held in
    // memory.
    EXPECT_TRUE(make()->isDismissed());
}

TEST_F(UpdateCheck, EnablingHidesThePromptAndChecksAtOnce) {
    auto service = make();
    now = start.addSecs(UpdateCheckService::promptDelaySeconds);
    // A check one minute ago would make checkForUpdatesIfNeeded() skip the fetch. Enabling has to
    // fetch regardless.
    defaults->setValue(UpdateCheckService::lastCheckKey, now.addSecs(-60));
    QSignalSpy toolbar(service.get(), &UpdateCheckService::toolbarStateChanged);

    service->setEnabled(true);
    EXPECT_FALSE(service->shouldShowEnablePrompt());
    EXPECT_EQ(fetcher->calls, 1);
    EXPECT_EQ(fetcher->pending.front().url, manifestURL);
    fetcher->answer(0, version("1.10"));
    settle();
    EXPECT_EQ(service->availableVersion(), QStringLiteral("1.10"));
    EXPECT_EQ(defaults->value(UpdateCheckService::latestVersionKey).toString(), QStringLiteral("1.10"));
    // Counts the signals from enabling through to the stored answer, so an extra or lost
    // notification on either step fails here.
    EXPECT_EQ(toolbar.count(), 2);

    // Switched off, a known update hides without being forgotten.
    service->setEnabled(false);
    EXPECT_FALSE(service->availableVersion());
    EXPECT_EQ(service->latestKnownVersion(), QStringLiteral("1.10"));
    EXPECT_EQ(fetcher->calls, 1);
}

// No value leaves the last check unset, and a negative one places it after start.
struct DueCase {
    const char* name;
    std::optional<qint64> lastCheckSecondsAgo;
    bool fetches;
};

class UpdateCheckDue : public UpdateCheck, public testing::WithParamInterface<DueCase> {};

TEST_P(UpdateCheckDue, FetchesAtMostOnceADay) {
    // Stored directly because setEnabled(true) would start a fetch of its own and spoil the count.
    defaults->setValue(UpdateCheckService::enabledKey, true);
    if (GetParam().lastCheckSecondsAgo)
        defaults->setValue(UpdateCheckService::lastCheckKey, start.addSecs(-*GetParam().lastCheckSecondsAgo));
    auto service = make();
    QSignalSpy toolbar(service.get(), &UpdateCheckService::toolbarStateChanged);
    service->checkForUpdatesIfNeeded();
    EXPECT_EQ(fetcher->calls, GetParam().fetches ? 1 : 0);
    EXPECT_EQ(toolbar.count(), 1) << "every activation re-evaluates the toolbar";
    if (GetParam().fetches) {
        EXPECT_EQ(defaults->value(UpdateCheckService::lastCheckKey).toDateTime(), start);
    }
}

// The day's limit is inclusive: 86399 seconds ago is too recent, 86400 is due. For the future
// case, subtracting -259200 seconds stores a time three days after start.
INSTANTIATE_TEST_SUITE_P(LastCheck, UpdateCheckDue,
                         testing::Values(DueCase{"never", std::nullopt, true},
                                         DueCase{"aMinuteAgo", 60, false},
                                         DueCase{"justUnderADay", 86399, false}, DueCase{"aDay", 86400, true},
                                         // A stored time in the future must not block checks until then.
                                         DueCase{"inTheFuture", -3 * 86400, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheck, DisabledOrUnconfiguredNeverFetches) {
    // Nothing has been stored under the enabled key yet, so this also shows that checks are off by
    // default, even for an explicit checkNow().
    auto disabled = make();
    disabled->checkForUpdatesIfNeeded();
    disabled->checkNow();
    EXPECT_EQ(fetcher->calls, 0);

    defaults->setValue(UpdateCheckService::enabledKey, true);
    defaults->setValue(UpdateCheckService::latestVersionKey, QStringLiteral("9.0"));
    now = start.addSecs(30 * 86400);
    // Enabled and with 9.0 known against a running 1.2, this service would have an update to show.
    // The empty URL is what makes it unavailable and keeps it from fetching.
    auto unconfigured = make(QUrl());
    unconfigured->checkForUpdatesIfNeeded();
    unconfigured->setEnabled(true);
    EXPECT_EQ(fetcher->calls, 0);
    EXPECT_FALSE(unconfigured->isAvailable());
    EXPECT_FALSE(unconfigured->availableVersion());
    EXPECT_FALSE(unconfigured->shouldShowEnablePrompt());
}

TEST_F(UpdateCheck, AFailedCheckStillCountsAsTheDaysCheck) {
    defaults->setValue(UpdateCheckService::enabledKey, true);
    defaults->setValue(UpdateCheckService::latestVersionKey, QStringLiteral("1.3"));
    auto service = make();
    service->checkForUpdatesIfNeeded();
    // The time is stored before the answer comes.
    EXPECT_EQ(defaults->value(UpdateCheckService::lastCheckKey).toDateTime(), start);
    // Attached after the check has begun, so the signal that the activation itself sends is not
    // counted, only what the failed answer causes.
    QSignalSpy toolbar(service.get(), &UpdateCheckService::toolbarStateChanged);
    fetcher->answer(0, ManifestFetch{std::nullopt, QStringLiteral("timed out")});
    settle();
    EXPECT_EQ(toolbar.count(), 0);
    // A failure leaves the known version alone: 1.3 is still newer than 1.2, so it stays on offer.
    EXPECT_EQ(service->availableVersion(), QStringLiteral("1.3"));

    // An hour later no check is due, because the failed one left its start time in the settings.
    now = start.addSecs(3600);
    service->checkForUpdatesIfNeeded();
    EXPECT_EQ(fetcher->calls, 1);
}

TEST_F(UpdateCheck, OverlappingChecksEachStoreTheirResultAndTheLastWins) {
    defaults->setValue(UpdateCheckService::enabledKey, true);
    auto service = make();
    // checkNow() ignores the daily limit and does not join a check already in flight, hence two
    // fetches.
    service->checkNow();
    service->checkNow();
    ASSERT_EQ(fetcher->calls, 2);
    fetcher->answer(1, version("2.0"));
    // Settling between the answers fixes the order in which they are stored. The last to arrive
    // wins, even though it belongs to the earlier request and 1.5 is lower than 2.0.
    settle();
    fetcher->answer(0, version("1.5"));
    settle();
    EXPECT_EQ(service->latestKnownVersion(), QStringLiteral("1.5"));
    EXPECT_EQ(defaults->value(UpdateCheckService::latestVersionKey).toString(), QStringLiteral("1.5"));
}

// The flag is true only when a is strictly newer than b, so equal versions give false both ways
// round.
struct VersionCase {
    const char* a;
    const char* b;
    bool newer;
};

class VersionComparison : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionComparison, ComparesNumberByNumber) {
    EXPECT_EQ(UpdateCheckService::isVersionNewer(QString::fromLatin1(GetParam().a),
                                                 QString::fromLatin1(GetParam().b)),
              GetParam().newer)
        << GetParam().a << " vs " << GetParam().b;
}

INSTANTIATE_TEST_SUITE_P(Table, VersionComparison,
                         testing::Values(VersionCase{"1.10", "1.9", true}, VersionCase{"1.9", "1.10", false},
                                         VersionCase{"2", "1.9.9", true}, VersionCase{"1.2", "1.2.0", false},
                                         VersionCase{"1.2.0", "1.2", false},
                                         VersionCase{"1.2.1", "1.2", true},
                                         VersionCase{"1.2.beta", "1.2", false}, VersionCase{"", "0", false},
                                         VersionCase{"1..2", "1.1", true}, VersionCase{"-1", "0", false},
                                         VersionCase{"+2", "1", true}, VersionCase{"1. 5", "1.0", false},
                                         VersionCase{"99999999999999999999", "1", false}));

// A one-shot HTTP server on the loopback interface.
class LoopbackServer {
public:
    explicit LoopbackServer(QByteArray response) : m_response(std::move(response)) {
        // With no port given the system picks a free one, so url() is valid only once this has
        // run.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may arrive in pieces, so they are gathered until the blank line that
                // ends the headers. A GET has no body to wait for.
                m_request += socket->readAll();
                if (!m_request.contains("\r\n\r\n"))
                    return;
                socket->write(m_response);
                // Qt sends the data still buffered before it closes the connection, so the
                // response is not cut short.
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/downloads/version.json").arg(m_server.serverPort()));
    }
    const QByteArray& request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
};

// The length is taken from the body, so a malformed manifest is still a complete HTTP response and
// fails on its content alone.
QByteArray httpResponse(int status, const QByteArray& reason, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

struct FetchCase {
    const char* name;
    int status;
    const char* reason;
    const char* body;
    const char* version; // null: the fetch fails
};

class ManifestFetcher : public testing::TestWithParam<FetchCase> {};

// The fetcher lives in the coroutine frame and so lasts until the answer is in. The flag is set
// after the result, so a caller that sees it true can read the result.
QCoro::Task<> fetchInto(QUrl url, ManifestFetch* result, bool* done) {
    DefaultUpdateManifestFetcher fetcher;
    *result = co_await fetcher.fetchManifest(url);
    *done = true;
}

TEST_P(ManifestFetcher, AcceptsOnlyA200WithAWellFormedManifest) {
    const FetchCase& c = GetParam();
    LoopbackServer server(httpResponse(c.status, c.reason, c.body));
    test::QuickHarness loop;
    ManifestFetch result;
    bool done = false;
    auto task = fetchInto(server.url(), &result, &done);
    // Server and fetcher share this thread, so both make progress only while the loop turns here.
    ASSERT_TRUE(loop.waitFor([&] { return done; }, 10000));
    EXPECT_TRUE(server.request().startsWith("GET /downloads/version.json"));
    if (c.version) {
        ASSERT_TRUE(result.manifest) << qPrintable(result.error);
        EXPECT_EQ(result.manifest->appVersion, QString::fromLatin1(c.version));
    } else {
        // A failure has two halves: no manifest, and a message saying why.
        EXPECT_FALSE(result.manifest);
        EXPECT_FALSE(result.error.isEmpty());
    }
}

// The 203 case carries a well-formed manifest, so only its status can reject it. A version given
// as the number 14 is refused, not converted to text.
INSTANTIATE_TEST_SUITE_P(
    Answers, ManifestFetcher,
    testing::Values(FetchCase{"ok", 200, "OK",
                              R"({"appVersion":"1.4.0","downloadsURL":"https://x/downloads/"})", "1.4.0"},
                    FetchCase{"nonAuthoritative", 203, "Non-Authoritative Information",
                              R"({"appVersion":"1.4.0","downloadsURL":"https://x/"})", nullptr},
                    FetchCase{"notModified", 304, "Not Modified", "", nullptr},
                    FetchCase{"malformed", 200, "OK", R"({"appVersion":"1.4.0",)", nullptr},
                    FetchCase{"versionNotText", 200, "OK", R"({"appVersion":14,"downloadsURL":"https://x/"})",
                              nullptr},
                    FetchCase{"missingDownloads", 200, "OK", R"({"appVersion":"1.4.0"})", nullptr},
                    FetchCase{"notFound", 404, "Not Found", "gone", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateManifest, RoundTripsThroughJson) {
    const UpdateManifest manifest{QStringLiteral("2.1"), QStringLiteral("https://quorva.example/downloads/")};
    EXPECT_EQ(UpdateManifest::decode(manifest.encoded()), manifest);
}

TEST(UpdateCheckService, TheDownloadsPageIsTheManifestsFolder) {
    QTemporaryDir folder;
    UpdateCheckService service(
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("s.ini")), QSettings::IniFormat),
        std::make_shared<DefaultUpdateManifestFetcher>(), [] { return start; }, {}, manifestURL);
    // The last path segment, version.json, is dropped and the slash before it kept.
    EXPECT_EQ(service.downloadsPageURL(), QUrl(QStringLiteral("https://quorva.example/downloads/")));
    EXPECT_EQ(service.currentVersion(), QStringLiteral("0"));
}

} // namespace
} // namespace quorva

#include "ForeignListener.h"
#include "HostedStateSupport.h"

#include "app/intents/IntentCommandLine.h"
#include "app/intents/IntentCommandRunner.h"
#include "app/intents/WidgetIntentHost.h"
#include "launcher/CommandRequest.h"
#include "shared/storage/KeptChangesFolder.h"
#include "shared/utilities/UuidText.h"
#include "support/SmallDisk.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

namespace quorva {
namespace {

using namespace test;

// `quorva` run as its own process, with its settings, runtime folder and home inside the test's
// temporary folder and the data folder chosen in those settings.
class Subcommand : public HostedState {
protected:
    QString config = root.filePath(QStringLiteral("config"));
    QString runtime = root.filePath(QStringLiteral("run"));
    QString home = root.filePath(QStringLiteral("home"));

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    void SetUp() override {
        HostedState::SetUp();
        for (const QString& path : {config, runtime, home})
            QDir().mkpath(path);
        // As the session's runtime folder is: the user's alone.
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSettings settings(config + QStringLiteral("/Quorva/Quorva.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("storageLocationBookmark"), folder);
        settings.setValue(QStringLiteral("hasSelectedStorageLocation"), true);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    QProcessEnvironment processEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), home);
        // No path file for command-line tools in the real home folder.
        env.insert(QStringLiteral("APP_SANDBOX_CONTAINER_ID"), QStringLiteral("tests"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }

    // Keeps this process's event loop turning, so that a host in it can answer.
    Run quorva(const QStringList& arguments) { return quorva(arguments, processEnvironment()); }
    Run quorva(const QStringList& arguments, const QProcessEnvironment& environment) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUORVA_EXECUTABLE), arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        EXPECT_TRUE(spinUntil([&] { return process.state() == QProcess::NotRunning; }, 30000))
            << "quorva " << arguments.join(u' ').toStdString() << " did not end";
        return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
    }

    // The settings suite the subcommands share with the application.
    QList<QUuid> processRecentTagIds() {
        const auto settings = std::make_shared<QSettings>(
            config + QStringLiteral("/group.dev.quorva.apps.conf"), QSettings::IniFormat);
        return RecentTagsStore(settings).load();
    }
};

const QRegularExpression startedText(QStringLiteral("^Timer started at (\\d\\d:\\d\\d)\\n$"));

TEST_F(Subcommand, StartWithATagReusesItIgnoringCaseOrCreatesItAndRemembersItFirst) {
    const Tag work = direct().createTag(QStringLiteral("Work"));

    const Run first = quorva({"timer", "start", "--tag", "work"});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.err, QString());
    const auto match = startedText.match(first.out);
    ASSERT_TRUE(match.hasMatch()) << first.out.toStdString();
    ASSERT_EQ(running().size(), 1);
    EXPECT_EQ(running().first().tagId(), work.id());
    EXPECT_EQ(match.captured(1), running().first().startTime().toUTC().toString(u"HH:mm"));
    EXPECT_EQ(tags().size(), 1);
    EXPECT_EQ(processRecentTagIds(), QList<QUuid>{work.id()});

    const Run second = quorva({"timer", "start", "--tag", "Fresh", "--comment", "a note"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    ASSERT_EQ(tags().size(), 2);
    const auto fresh = findByName(tags(), QStringLiteral("Fresh"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(processRecentTagIds(), (QList<QUuid>{fresh->id(), work.id()}));
    const QList<TimeRecord> now = running();
    const auto withComment =
        std::find_if(now.cbegin(), now.cend(), [](const TimeRecord& r) { return r.comment(); });
    ASSERT_NE(withComment, now.cend());
    EXPECT_EQ(withComment->comment(), QStringLiteral("a note"));
    EXPECT_EQ(withComment->tagId(), fresh->id());
}

TEST_F(Subcommand, StopAllStopsEveryTimerAndSaysHowMany) {
    ASSERT_EQ(quorva({"timer", "start"}).exitCode, 0);
    ASSERT_EQ(quorva({"timer", "start", "--tag", ""}).exitCode, 0);
    EXPECT_TRUE(tags().isEmpty());

    const Run stopped = quorva({"timer", "stop-all"});
    EXPECT_EQ(stopped.exitCode, 0);
    EXPECT_EQ(stopped.out, QStringLiteral("Stopped 2 timer(s)\n"));
    EXPECT_TRUE(running().isEmpty());
    EXPECT_EQ(all().size(), 2);

    const Run again = quorva({"timer", "stop-all"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, QStringLiteral("No running timers\n"));
}

// Stop All stops every timer that can stop and names the ones that cannot (a start ahead of now, as
// another machine with its clock ahead writes it): the command says how many stopped and names the
// others on standard error, exiting with 1, without the application and inside it, from the timer
// and the widget commands alike.
TEST_F(Subcommand, StopAllStopsEveryTimerItCanAndNamesTheOnesItCannot) {
    const Tag design = direct().createTag(QStringLiteral("Design"));
    const struct {
        const char* name;
        bool inTheApplication;
        QStringList command;
    } ways[] = {{"timer stop-all, alone", false, {"timer", "stop-all"}},
                {"timer stop-all, in the application", true, {"timer", "stop-all"}},
                {"widget stop-all, in the application", true, {"widget", "stop-all"}}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        if (way.inTheApplication && !state)
            startApplication(runtime + QStringLiteral("/quorva-intents"));
        const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(3 * 3600);
        const TimeRecord early(QUuid::createUuid(), ahead, std::nullopt, design.id(), QStringLiteral("ahead"),
                               {}, {});
        direct().restoreRecord(early);
        const Run started = quorva({"timer", "start", "--comment", "Writing\nmore"});
        ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
        ASSERT_EQ(running().size(), 2);

        const Run stopped = quorva(way.command);
        EXPECT_EQ(stopped.exitCode, 1);
        EXPECT_EQ(stopped.out, QString());
        EXPECT_TRUE(
            stopped.err.contains(QStringLiteral("“Design” (started %1)").arg(ahead.toString(u"HH:mm"))))
            << stopped.err.toStdString();
        EXPECT_TRUE(stopped.err.contains(QStringLiteral("cannot be before start time")))
            << stopped.err.toStdString();
        EXPECT_TRUE(stopped.err.contains(QStringLiteral("Stopped 1 timer(s)."))) << stopped.err.toStdString();
        EXPECT_FALSE(stopped.err.contains(QStringLiteral("Writing"))) << "a stopped timer is named as failed";
        ASSERT_EQ(running().size(), 1) << "the timer that could stop runs on";
        EXPECT_EQ(running().first().id(), early.id());
        direct().deleteRecord(running().first());
        if (state) {
            ASSERT_TRUE(waitForRunning(0));
        }
    }
}

// The log (the journal, a bug report) never holds what the user typed: the intent's log lines name
// sizes only.
TEST_F(Subcommand, TheLogNamesTheSizeOfACommentAndTagButNeverTheirText) {
    QProcessEnvironment env = processEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dev.quorva.app.*=true"));
    const QString comment = QStringLiteral("salary talk with Jane ") + QString(15000, u'x');
    const Run run = quorva({"timer", "start", "--tag", "Private matter", "--comment", comment}, env);
    EXPECT_EQ(run.exitCode, 0) << run.err.left(2000).toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("StartTimerIntent"))) << "the intent was logged";
    EXPECT_TRUE(run.err.contains(QStringLiteral("comment=%1 characters").arg(comment.size())))
        << run.err.left(2000).toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("salary talk")));
    EXPECT_FALSE(run.err.contains(QStringLiteral("Private matter")));
    EXPECT_LT(run.err.size(), 20000) << "no comment-sized line";
}

TEST_F(Subcommand, ACommentAboveItsLimitOrAnInvisibleTagNameIsRefused) {
    const Run longComment = quorva({"timer", "start", "--comment", QString(20001, u'x')});
    EXPECT_EQ(longComment.exitCode, 1);
    EXPECT_EQ(longComment.err, QStringLiteral("quorva: Comments are limited to 20,000 characters\n"));
    for (const QString& invisible : {QString::fromUtf8("\u200B\u200B"), QString(QChar(0xFEFF))}) {
        const Run invisibleTag = quorva({"timer", "start", "--tag", invisible});
        EXPECT_EQ(invisibleTag.exitCode, 1) << invisible.size();
        EXPECT_EQ(invisibleTag.err, QStringLiteral("quorva: Tag name cannot be empty\n"));
    }
    EXPECT_TRUE(all().isEmpty());
    EXPECT_TRUE(tags().isEmpty());
    EXPECT_EQ(quorva({"timer", "start", "--comment", QString(20000, u'x')}).exitCode, 0);
}

TEST_F(Subcommand, WidgetActionsWithoutTheApplicationSucceedAndDoNothing) {
    const TimeRecord timer = direct().startTimer(std::nullopt, std::nullopt);
    for (const QStringList& arguments :
         {QStringList{"widget", "start"},
          QStringList{"widget", "stop", "--timer-id", UuidText::format(timer.id())},
          QStringList{"widget", "stop-all"}}) {
        const Run run = quorva(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, IntentCommandRunner::noHostNotice + u'\n');
    }
    EXPECT_EQ(idsOf(all()), QList<QUuid>{timer.id()});
    EXPECT_TRUE(running().first().isRunning());
}

TEST_F(Subcommand, BadArgumentsPrintTheUsageAndExitWithTwo) {
    for (const QStringList& arguments :
         {QStringList{"frobnicate"}, QStringList{"timer"}, QStringList{"timer", "start", "--tag"},
          QStringList{"timer", "start", "--colour", "red"}, QStringList{"widget", "stop"},
          QStringList{"widget", "start", "--tag-id", "Work"}}) {
        const Run run = quorva(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("quorva: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith(QStringLiteral("\nTry 'quorva --help'.\n"))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 2) << "the error and the hint, not the whole help";
    }
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(Subcommand, HelpListsTheSubcommands) {
    const Run run = quorva({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, IntentCommandLine::help());
    EXPECT_EQ(run.err, QString());
}

// What each command line prints where, and its exit status, without any display.
TEST_F(Subcommand, CommandLineTable) {
    struct Case {
        QStringList arguments;
        int exitCode;
        // A pattern each stream must match in full.
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{"--version"}, 0, R"(quorva \d+\.\d+\.\d+\n)", ""},
        {{"-v"}, 0, R"(quorva \d+\.\d+\.\d+\n)", ""},
        {{"--tag", "Work"}, 2, "", R"(quorva: unknown option --tag\nTry 'quorva --help'\.\n)"},
        {{"--versions"}, 2, "", R"(quorva: unknown option --versions\nTry 'quorva --help'\.\n)"},
        {{"bogus"}, 2, "", R"(quorva: unknown command bogus\nTry 'quorva --help'\.\n)"},
        {{"bogus", "--help"}, 2, "", R"(quorva: unknown command bogus\nTry 'quorva --help'\.\n)"},
        {{"timer", "--help"},
         0,
         R"(Usage: quorva timer [^\n]*\n(?:(?!quorva widget)[\s\S])*quorva timer stop-all(?:(?!quorva widget)[\s\S])*)",
         ""},
        {{"timer", "start", "--help"},
         0,
         R"(Usage: quorva timer start \[--tag NAME\](?:(?!quorva timer stop-all|quorva widget)[\s\S])*)",
         ""},
        {{"--help", "timer"}, 0, R"(Usage: quorva timer [^\n]*\n(?:(?!quorva widget)[\s\S])*)", ""},
        {{"-h", "widget"}, 0, R"(Usage: quorva widget [^\n]*\n(?:(?!quorva timer)[\s\S])*)", ""},
        {{"widget", "--help"},
         0,
         R"(Usage: quorva widget [^\n]*\n(?:(?!quorva timer)[\s\S])*quorva widget stop-all(?:(?!quorva timer)[\s\S])*)",
         ""},
        {{"--help"}, 0, R"(Usage: quorva \[COMMAND\]\n[\s\S]*)", ""},
        // The application itself, where no display can be opened.
        {{}, 1, "", R"(quorva: cannot open a display[^\n]*\n)"},
        {{"-platform", "xcb"}, 1, "", R"(quorva: cannot open a display[^\n]*\n)"},
    };
    QProcessEnvironment headless = processEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        headless.remove(QLatin1StringView(name));
    for (const Case& c : cases) {
        const Run run = quorva(c.arguments, headless);
        const std::string label = "quorva " + c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << label << "\n" << run.err.toStdString();
        const auto whole = [](const char* pattern) {
            return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1StringView(pattern)));
        };
        EXPECT_TRUE(whole(c.out).match(run.out).hasMatch()) << label << " printed:\n"
                                                            << run.out.toStdString();
        EXPECT_TRUE(whole(c.err).match(run.err).hasMatch()) << label << " reported:\n"
                                                            << run.err.toStdString();
    }
}

// The chosen folder on a disk that is not mounted: nothing is started, neither in a folder made
// anew at its place (the data would be hidden beneath it when the disk comes back) nor elsewhere.
TEST_F(Subcommand, AMissingChosenFolderIsAnErrorAndNothingIsWrittenAnywhere) {
    ASSERT_TRUE(direct().startTimer(std::nullopt, std::nullopt).isRunning());
    const QString away = folder + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(folder, away));
    for (const QStringList& command : {QStringList{"timer", "start"}, QStringList{"timer", "stop-all"}}) {
        const Run run = quorva(command);
        EXPECT_EQ(run.exitCode, 1) << command.join(u' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err,
                  QStringLiteral("quorva: the data folder %1 cannot be found, so nothing was done. If it "
                                 "was moved or renamed, choose its new place in Quorva's settings.\n")
                      .arg(folder));
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Documents/Quorva/records")));
    }
    // Back in place, the timer started before runs on, alone, and commands work there again.
    ASSERT_TRUE(QDir().rename(away, folder));
    EXPECT_EQ(running().size(), 1);
    const Run again = quorva({"timer", "start"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.err, QString());
    EXPECT_EQ(running().size(), 2);
}

TEST_F(Subcommand, AnUnreadableMonthIsNamedInAWarningAndTheRecordStillStarts) {
    // The month the timer starts in, as the command sees it: in the local zone.
    const QString month =
        QDir(folder).filePath(QDateTime::currentDateTime().toString(u"'records/'yyyy'/'MM'.automerge'"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(month).absolutePath()));
    {
        QFile file(month);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an automerge document");
    }
    const Run run = quorva({"timer", "start"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(startedText.match(run.out).hasMatch()) << run.out.toStdString();
    EXPECT_EQ(
        run.err,
        QStringLiteral("quorva: warning: %1 cannot be read; changes to its month go to its recovery copy\n")
            .arg(month));
}

// With no runtime folder the socket used to be a predictable name in /tmp; whoever holds that
// name now hears nothing, and the command is carried out here.
TEST_F(Subcommand, AListenerOfAnotherUserAtTheOldSocketPathHearsNothing) {
    const std::optional<ForeignUser> nobody = ForeignUser::nobody();
    if (!nobody)
        GTEST_SKIP() << "needs root to act as another user";
    QTemporaryDir temporary;
    ::chmod(QFile::encodeName(temporary.path()).constData(), 0777);
    ForeignListener listener(temporary.filePath(QStringLiteral("quorva-intents-%1").arg(::getuid())),
                             *nobody);
    ASSERT_TRUE(listener.isListening());

    QProcessEnvironment env = processEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), temporary.path());
    const Run run = quorva({"timer", "start", "--tag", "Secret", "--comment", "private note"}, env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(listener.received(), QByteArray());
    const QList<TimeRecord> records = all();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().comment(), std::optional<QString>(QStringLiteral("private note")));
}

TEST_F(Subcommand, AFailureExitsWithOneAndTheReasonOnStandardError) {
    direct().createTag(QStringLiteral("Work"));
    {
        QFile tagsFile(QDir(folder).filePath(QStringLiteral("tags.automerge")));
        ASSERT_TRUE(tagsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        tagsFile.write("not an automerge document");
    }
    const Run run = quorva({"timer", "start", "--tag", "Work"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("quorva: "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("tags.automerge"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith(u'\n'));
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(all().isEmpty());
}

// The application holds as many connections as it keeps at once (a burst of commands, or clients
// that hang): a command is told that it was refused and that nothing was done, not that its fate is
// unknown, and nothing is done.
TEST_F(Subcommand, ACommandRefusedWhileTheApplicationIsBusyFailsAndSaysSo) {
    startApplication(runtime + QStringLiteral("/quorva-intents"));
    std::vector<std::unique_ptr<QLocalSocket>> held;
    for (int i = 0; i < WidgetIntentHost::maxConnections; ++i) {
        held.push_back(std::make_unique<QLocalSocket>());
        held.back()->connectToServer(host->socketName());
    }
    ASSERT_TRUE(spinUntil([&] { return host->openConnections() == WidgetIntentHost::maxConnections; }));

    for (const QStringList& command :
         {QStringList{"timer", "start", "--tag", "Work"}, QStringList{"widget", "start"}}) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        const Run refused = quorva(command);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.out, QString());
        EXPECT_EQ(refused.err, QStringLiteral("quorva: %1\n").arg(WidgetIntentHost::busyMessage));
    }
    EXPECT_TRUE(all().isEmpty());
    EXPECT_TRUE(state->runningTimers().isEmpty());
    EXPECT_TRUE(direct().getAllTags().isEmpty()) << "not even the tag was made";

    held.clear();
    ASSERT_TRUE(spinUntil([&] { return host->openConnections() == 0; }));
    EXPECT_EQ(quorva({"timer", "start"}).exitCode, 0);
    EXPECT_TRUE(waitForRunning(1));
}

// The real application, as the user starts it, headless, on the same settings and runtime folder.
class SubcommandToTheApplication : public Subcommand {
protected:
    QProcess application;

    void TearDown() override {
        stopApplication();
        Subcommand::TearDown();
    }

    void startRealApplication() {
        QProcessEnvironment env = processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        application.setProcessEnvironment(env);
        application.setProcessChannelMode(QProcess::MergedChannels);
        application.start(QStringLiteral(QUORVA_EXECUTABLE), QStringList{});
        ASSERT_TRUE(application.waitForStarted(10000));
        const QString socket = runtime + QStringLiteral("/quorva-intents");
        ASSERT_TRUE(spinUntil(
            [&] { return QFileInfo::exists(socket) || application.state() != QProcess::Running; }, 30000));
        ASSERT_EQ(application.state(), QProcess::Running) << application.readAll().toStdString();
        ASSERT_TRUE(QFileInfo::exists(socket));
    }
    void stopApplication() {
        if (application.state() == QProcess::NotRunning)
            return;
        application.terminate();
        if (!application.waitForFinished(10000)) {
            application.kill();
            application.waitForFinished();
        }
    }
};

// While the window still asks where the data goes, the running application starts no timer for
// the command line either: not in the default folder, which the choice would then hide.
TEST_F(SubcommandToTheApplication, DuringTheFirstRunSetupCommandsAreRefusedAndNothingIsWritten) {
    {
        QSettings settings(config + QStringLiteral("/Quorva/Quorva.conf"), QSettings::IniFormat);
        settings.clear();
    }
    const QString defaultFolder = home + QStringLiteral("/Documents/Quorva");
    startRealApplication();
    for (const QStringList& command : {QStringList{"timer", "start", "--tag", "Early"},
                                       QStringList{"widget", "start"}, QStringList{"timer", "stop-all"}}) {
        const Run run = quorva(command);
        EXPECT_EQ(run.exitCode, 1) << command.join(u' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err,
                  QStringLiteral("quorva: no data folder has been chosen yet, so nothing was done: choose a "
                                 "data folder in Quorva first\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(defaultFolder));
}

// The chosen folder on a disk unmounted while the application runs: a stop-all says so and fails,
// in the same words as without the application, rather than finding no timer in the empty place.
TEST_F(SubcommandToTheApplication, AChosenFolderGoneWhileRunningFailsAsWithoutTheApplication) {
    startRealApplication();
    const Run started = quorva({"timer", "start"});
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    ASSERT_EQ(running().size(), 1);
    const QString away = folder + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(folder, away));

    const QString expected =
        QStringLiteral("quorva: the data folder %1 cannot be found, so nothing was done. If it "
                       "was moved or renamed, choose its new place in Quorva's settings.\n")
            .arg(folder);
    for (const QStringList& command : {QStringList{"timer", "stop-all"}, QStringList{"timer", "start"}}) {
        const Run run = quorva(command);
        EXPECT_EQ(run.exitCode, 1) << command.join(u' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, expected);
    }
    stopApplication();
    const Run alone = quorva({"timer", "stop-all"});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_EQ(alone.err, expected) << "the same without the application";
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Back in place, the timer runs on.
    ASSERT_TRUE(QDir().rename(away, folder));
    ASSERT_EQ(running().size(), 1);
}

// Every kind of request the launcher sends reaches the running application, which carries it out as
// the command line meant it: the tag and the comment as typed, the tag and the timer named by their
// identifiers; a second launch of the application shows the running one's window instead. A kind
// added to the launcher and left out here does not compile (-Wswitch).
TEST_F(Subcommand, EveryKindTheLauncherSendsTheApplicationCarriesOutAsMeant) {
    using Kind = launcher::CommandRequest::Kind;
    const Tag work = direct().createTag(QStringLiteral("Work"));
    startApplication(runtime + QStringLiteral("/quorva-intents"));
    int answered = 0;
    QObject::connect(host.get(), &WidgetIntentHost::requestAnswered, host.get(), [&] { ++answered; });
    int windowRequests = 0;
    QObject::connect(host.get(), &WidgetIntentHost::showMainWindowRequested, host.get(),
                     [&] { ++windowRequests; });
    int sent = 0;
    const auto run = [&](const QStringList& arguments) {
        const Run result = quorva(arguments);
        ++sent;
        EXPECT_EQ(result.exitCode, 0)
            << arguments.join(u' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_EQ(answered, sent) << arguments.join(u' ').toStdString()
                                  << " was not answered by the application";
        return result;
    };
    const QString comment = QStringLiteral("Grüße, \"quoted\" \\ 🚀\nsecond line");

    for (const auto& [kind, name] : launcher::CommandRequest::kinds) {
        SCOPED_TRACE(std::string(name));
        ASSERT_TRUE(waitForRunning(0));
        switch (kind) {
        case Kind::startTimer: {
            const Run started = run({"timer", "start", "--tag", "work", "--comment", comment});
            EXPECT_TRUE(startedText.match(started.out).hasMatch()) << started.out.toStdString();
            ASSERT_TRUE(waitForRunning(1));
            EXPECT_EQ(state->runningTimers().first().tagId(), work.id());
            EXPECT_EQ(state->runningTimers().first().comment(), comment);
            run({"timer", "stop-all"});
            break;
        }
        case Kind::stopTimer:
            run({"timer", "start"});
            ASSERT_TRUE(waitForRunning(1));
            EXPECT_EQ(run({"timer", "stop-all"}).out, QStringLiteral("Stopped 1 timer(s)\n"));
            break;
        case Kind::startTimerFromWidget:
            EXPECT_EQ(run({"widget", "start", "--tag-id", UuidText::format(work.id())}).out, QString());
            ASSERT_TRUE(waitForRunning(1));
            EXPECT_EQ(state->runningTimers().first().tagId(), work.id());
            EXPECT_EQ(state->runningTimers().first().comment(), std::nullopt);
            run({"timer", "stop-all"});
            break;
        case Kind::stopTimerFromWidget: {
            run({"timer", "start"});
            run({"timer", "start"});
            ASSERT_TRUE(waitForRunning(2));
            const QUuid stopped = state->runningTimers().first().id();
            const QUuid other = state->runningTimers().last().id();
            EXPECT_EQ(run({"widget", "stop", "--timer-id", UuidText::format(stopped)}).out, QString());
            ASSERT_TRUE(waitForRunning(1));
            EXPECT_EQ(state->runningTimers().first().id(), other);
            run({"timer", "stop-all"});
            break;
        }
        case Kind::stopAllTimersFromWidget:
            run({"timer", "start"});
            run({"timer", "start"});
            ASSERT_TRUE(waitForRunning(2));
            EXPECT_EQ(run({"widget", "stop-all"}).out, QString());
            break;
        case Kind::showMainWindow:
            // `quorva` alone starts the application, which finds this one running.
            run({});
            EXPECT_EQ(windowRequests, 1);
            EXPECT_TRUE(running().isEmpty()) << "the window request started a timer";
            break;
        }
    }
    EXPECT_TRUE(waitForRunning(0));
    EXPECT_TRUE(running().isEmpty());
}

TEST_F(Subcommand, WithTheApplicationRunningTheCommandsRunInsideIt) {
    startApplication(runtime + QStringLiteral("/quorva-intents"));
    NotificationLog log(notifications);

    const Run started = quorva({"widget", "start"});
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_EQ(started.err, QString()) << "the application answered";
    ASSERT_TRUE(waitForRunning(1));

    const Run stopped = quorva({"timer", "stop-all"});
    EXPECT_EQ(stopped.exitCode, 0);
    EXPECT_EQ(stopped.out, QStringLiteral("Stopped 1 timer(s)\n"));
    ASSERT_TRUE(waitForRunning(0));
    // Heard here, in the application's process.
    const QString id = NotificationLog::joined(idsOf(all()));
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("dataChanged"), "stopping:" + id, "stopped:" + id,
                                        QStringLiteral("dataChanged")}));
}

// The data folder on a small disk of its own, which the test fills or mounts read-only.
class SubcommandOnASmallDisk : public Subcommand {
protected:
    std::optional<SmallDisk> disk;

    void SetUp() override {
        Subcommand::SetUp();
        disk.emplace(folder);
        if (!disk->isMounted())
            GTEST_SKIP() << "a file system of its own needs the right to mount one";
    }
};

// A timer started from the command line with a new tag while the disk is full: the answer says the
// change is kept but not saved yet, the window shows the timer with its tag, and the record reaches
// the disk with its tag once there is room.
TEST_F(SubcommandOnASmallDisk, AStartWithANewTagKeepsTheRecordWithItsTag) {
    startApplication(runtime + QStringLiteral("/quorva-intents"));
    disk->fill();
    const Run started = quorva({"timer", "start", "--tag", "NEWTAG", "--comment", "f1"});
    EXPECT_EQ(started.exitCode, 0) << "made and kept";
    EXPECT_EQ(started.out, QString());
    EXPECT_EQ(started.err, QStringLiteral("quorva: No space left on device. Not saved yet: Quorva keeps the "
                                          "change and saves it as soon as there is room.\n"));
    ASSERT_TRUE(waitForRunning(1)) << "the window shows the timer";
    const std::optional<QUuid> tag = state->findTagId(QStringLiteral("NEWTAG"));
    ASSERT_TRUE(tag);
    EXPECT_EQ(state->runningTimers().first().tagId(), tag);

    disk->makeRoom();
    QFuture<void> written = state->finishStorageWork();
    ASSERT_TRUE(spinUntil([&] { return written.isFinished(); }));
    const QList<TimeRecord> stored = running();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().comment(), QStringLiteral("f1"));
    EXPECT_EQ(stored.first().tagId(), tag);
    const std::optional<Tag> storedTag = findByName(tags(), QStringLiteral("NEWTAG"));
    ASSERT_TRUE(storedTag);
    EXPECT_EQ(storedTag->id(), *tag);
}

// The same where the application's own folder refuses too (on the full disk as well): the timer runs
// in the window, held in the application's memory alone, and the command says so and fails; it is
// saved once there is room.
TEST_F(SubcommandOnASmallDisk, AStartTheApplicationCannotKeepEitherIsToldAsHeldOnly) {
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString blocked = root.filePath(QStringLiteral("a-file"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked + QStringLiteral("/share")));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    startApplication(runtime + QStringLiteral("/quorva-intents"));
    disk->fill();
    const Run started = quorva({"timer", "start", "--comment", "held"});
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(started.err.startsWith(QStringLiteral(
        "quorva: No space left on device. Not saved yet: Quorva keeps the change and saves it as soon as "
        "there is room. It could not be kept in ")))
        << started.err.toStdString();
    EXPECT_TRUE(started.err.endsWith(QStringLiteral("it is held only while Quorva runs.\n")))
        << started.err.toStdString();
    ASSERT_TRUE(waitForRunning(1)) << "the window shows the timer";

    disk->makeRoom();
    QFuture<void> written = state->finishStorageWork();
    ASSERT_TRUE(spinUntil([&] { return written.isFinished(); }));
    ASSERT_EQ(running().size(), 1);
    EXPECT_EQ(running().first().comment(), QStringLiteral("held"));
}

// Without the app, a start the full disk refused is kept by the command in the program's own folder,
// and it says so; the next command on the data folder, with room again, saves it there.
TEST_F(SubcommandOnASmallDisk, AStartKeptWithoutTheAppIsSavedByTheNextCommand) {
    disk->fill();
    const Run started = quorva({"timer", "start", "--comment", "full1"});
    EXPECT_EQ(started.exitCode, 0) << "made and kept: a script must not start it again";
    const QString kept = KeptChangesFolder(folder).path();
    EXPECT_EQ(
        started.err,
        QStringLiteral("quorva: No space left on device. Not saved yet: Quorva keeps the change and saves it "
                       "as soon as there is room.\nquorva: 1 change not saved in the data folder (No space "
                       "left on device): kept in %1, and saved there at Quorva's next start on this "
                       "folder.\n")
            .arg(kept));
    EXPECT_TRUE(QFileInfo::exists(kept));

    disk->makeRoom();
    const Run next = quorva({"timer", "start", "--comment", "after"});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(next.err, QString());
    EXPECT_FALSE(QFileInfo::exists(kept));
    QStringList comments;
    for (const TimeRecord& record : running())
        comments.append(record.comment().value_or(QString()));
    comments.sort();
    EXPECT_EQ(comments, (QStringList{QStringLiteral("after"), QStringLiteral("full1")}));
}

// A command that fails for a cause of its own (the tags file does not read) on a full disk says just
// that: the change an earlier command kept, which it took in and could not write either, is kept
// again, not told as its own.
TEST_F(SubcommandOnASmallDisk, ACommandThatFailsTellsOnlyItsOwnFailure) {
    QFile tagsFile(folder + QStringLiteral("/tags.automerge"));
    ASSERT_TRUE(tagsFile.open(QIODevice::WriteOnly));
    tagsFile.write("garbage");
    tagsFile.close();
    disk->fill();
    ASSERT_EQ(quorva({"timer", "start", "--comment", "full1"}).exitCode, 0);
    const Run failed = quorva({"timer", "start", "--tag", "Work", "--comment", "full2"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.startsWith(QStringLiteral("quorva: Tags cannot be read or changed")))
        << failed.err.toStdString();
    EXPECT_EQ(failed.err.count(u'\n'), 1) << failed.err.toStdString();

    disk->makeRoom();
    ASSERT_EQ(quorva({"timer", "stop-all"}).exitCode, 0);
    const QList<TimeRecord> stored = all();
    ASSERT_EQ(stored.size(), 1) << "the earlier command's start is saved, the failed one made nothing";
    EXPECT_EQ(stored.first().comment(), QStringLiteral("full1"));
}

// A data folder on a disk mounted read-only: the command says so in words and starts nothing; the
// timers already there still read.
TEST_F(SubcommandOnASmallDisk, AReadOnlyDataFolderIsToldInWords) {
    ASSERT_EQ(quorva({"timer", "start", "--comment", "before"}).exitCode, 0);
    ASSERT_TRUE(disk->remountReadOnly());
    const Run refused = quorva({"timer", "start", "--comment", "after"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, QString());
    EXPECT_EQ(refused.err,
              QStringLiteral("quorva: The data folder %1 cannot be written: it is on a read-only "
                             "disk, so nothing was saved.\n")
                  .arg(folder));
    const QList<TimeRecord> timers = running();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers.first().comment(), QStringLiteral("before"));
}

// Commands without the app, started in pairs at once on a full disk: each keeps its own start at
// once, and none takes away what another kept; the next command with room saves every one.
TEST_F(SubcommandOnASmallDisk, CommandsKeepingAtOnceKeepEveryChange) {
    disk->fill();
    constexpr int pairs = 8;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < pairs; ++i) {
        for (const char* side : {"a", "b"}) {
            auto& process = processes.emplace_back(std::make_unique<QProcess>());
            process->setProcessEnvironment(processEnvironment());
            process->start(QStringLiteral(QUORVA_EXECUTABLE),
                           {"timer", "start", "--comment", QStringLiteral("%1%2").arg(side).arg(i)});
        }
    }
    for (const auto& process : processes) {
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }

    disk->makeRoom();
    const Run next = quorva({"timer", "start", "--comment", "after"});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    QStringList comments;
    for (const TimeRecord& record : running())
        comments.append(record.comment().value_or(QString()));
    comments.sort();
    QStringList expected{QStringLiteral("after")};
    for (int i = 0; i < pairs; ++i)
        expected << QStringLiteral("a%1").arg(i) << QStringLiteral("b%1").arg(i);
    expected.sort();
    EXPECT_EQ(comments, expected);
    EXPECT_FALSE(QFileInfo::exists(KeptChangesFolder(folder).path())) << "all saved, none left kept";
}

} // namespace
} // namespace quorva

#pragma once

// One run of the interference test: a fresh data folder and application, the steps its seed picks,
// an ending, a restart and the checks.

#include "../HostedStateSupport.h"
#include "ChildApplication.h"
#include "CommandProcess.h"
#include "support/FolderOnDisk.h"
#include "support/SmallDisk.h"

#include "app/intents/ShownFolder.h"

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace quorva::test {

struct RunOptions {
    // The disk may fill (where a small one can be mounted).
    bool diskFills = true;
};

// What the application confirmed about one record, field by field; a field a failed change touched
// is unknown (it may or may not have been written).
struct ExpectedRecord {
    std::optional<bool> exists;
    std::optional<bool> running;
    std::optional<QString> comment;
};

struct ExpectedTag {
    std::optional<bool> exists;
    std::optional<QString> name;
    std::optional<bool> archived;
};

class InterferenceRun {
public:
    InterferenceRun(unsigned seed, RunOptions options);
    ~InterferenceRun();
    InterferenceRun(const InterferenceRun&) = delete;
    InterferenceRun& operator=(const InterferenceRun&) = delete;

    // Empty when the run held; else what went wrong, after the steps taken.
    QString run();

    // The steps as the seed picked them, each with its kind and target: the same in every run of
    // the seed, whatever the application made of them.
    const QStringList& steps() const { return m_steps; }
    // The kinds of step this run took that the generator once left out.
    const std::set<QString>& kinds() const { return m_kinds; }
    // A coroutine of the application never ended: its state is left as it is, and no further run
    // in this process can be trusted.
    bool hung() const { return m_hung; }

private:
    // A record the run made or tried to make, named by the comment it was started with.
    struct Subject {
        QString label;
        std::optional<QUuid> id;
        ExpectedRecord expected;
        // The tag made for it by its start, as an index into m_tagSubjects.
        std::optional<std::size_t> newTag;
        // Another machine's, arrived in a copy beside the data file: the application's to keep once
        // it has merged and removed the copy.
        QString arrivedIn;
    };
    struct TagSubject {
        QString label;
        std::optional<QUuid> id;
        ExpectedTag expected;
        QString arrivedIn;
    };
    enum class Ending { quit, killedAfterWriteBack };
    // How the run ends, beyond its Ending, as the seed picks it at the start.
    struct EndingPlan {
        // The signal that ends the program of its own (SIGTERM, SIGINT or SIGHUP).
        int signal = 0;
        // The quit comes while a command from outside is on its way to the socket.
        bool duringCommand = false;
        // The disk is slow (a network folder) when the end comes, a read or write under way.
        bool slowDisk = false;
        // A window's quit, and a signal while its storage answer is pending or while it asks.
        enum class WindowQuit {
            plain,
            signalWhileAnswerPending,
            signalWhileAsking
        } windowQuit = WindowQuit::plain;
        // The program on a full disk is killed (a crash, an out-of-memory kill, a power cut).
        bool killedOnFullDisk = false;
        // Started again while the disk is still full and ended once more, before the start with room.
        bool restartWhileFull = false;
    };
    // The data folder as the application is shown it: its own path, or a link to it.
    enum class LinkPlan { none, linkThenReal, realThenLink };
    // A data file turned into a folder or a FIFO, and when it comes back.
    struct TurnedFile {
        QString path;
        std::optional<QByteArray> bytes;
        // After this step; at the latest before the last start.
        int backAfter;
    };
    using Random = std::mt19937;

    // --- the application
    bool isChild() const { return m_child != nullptr; }
    void startApplication();
    void stopApplication();
    // The path the application and the commands are shown the data folder by.
    QString shownFolder() const;
    QProcessEnvironment commandEnvironment(bool throughApplication) const;
    std::unique_ptr<CommandProcess> launchCommand(const QStringList& arguments,
                                                  bool throughApplication) const;
    // What a command's answer means for its change: made (confirmed or kept) or not known.
    bool madeBy(const CommandResult& result, const QString& what);
    template <typename T> std::optional<Ended<T>> await(QCoro::Task<T> task, const QString& what);
    // A command sent as another process sends it; with `together`, an outside action lands while it runs.
    IntentClient::Outcome send(const launcher::CommandRequest& request, bool together);

    // --- steps
    void takeStep(int index);
    void windowStart(bool together, bool newTag);
    void windowStop(Random& random, bool together);
    void windowEdit(Random& random, bool together);
    // Saves a record edited in the window, as its views save it; whether it was written or kept.
    bool saveEdit(const TimeRecord& edited, bool together);
    void windowDeleteAndMaybeUndo(Random& random, bool together);
    void tagChange(Random& random, bool together);
    void commandStart(bool together, bool newTag);
    void commandStop(Random& random, bool together);
    // Steps the generator once left out, from a stream of their own.
    void otherStep(Random& random, bool together);
    void commandsWithoutTheApplication(Random& random);
    void slowDisk(Random& random);
    void setDiskDelay(int ms);
    void editInAnEarlierMonth(Random& random, bool together);
    void tagArchiveOrMerge(Random& random, bool together);
    // The outside action that meets the step's change, from a stream of its own.
    void stepTogether(bool together, unsigned stream = 1);
    void nothingDone(const QString& why, bool together, unsigned stream = 1);
    Subject& drawSubject(Random& random);
    std::optional<TimeRecord> shown(Subject& subject);
    void noteStart(std::size_t subject, bool made, bool mustBeShown);
    void noteNewTag(std::size_t tag, bool confirmed);
    bool tagInUse(const TagSubject& tag);
    // Whether another machine's tag reaches the window (in time for a person to see it).
    bool reachesTheWindow(const QUuid& tagId);
    std::optional<Tag> shownTag(TagSubject& tag);
    // A stop of every running timer confirmed or not; `seen`: only these records were seen running.
    void noteStopAll(bool confirmed, const std::set<QUuid>* seen = nullptr);

    // --- outside actions
    void outsideAction(Random& random);
    void takeSnapshot();
    std::optional<QByteArray> olderCopyOf(const QString& path, Random& random);
    void conflictCopy(const QString& path, bool tags, Random& random);
    void copyWithAnotherActorsRecord(const QString& path, Random& random);
    void rightAfterMerge(const QString& copy, const QString& path, Random& random);
    QByteArray anotherMachinesTags(Random& random, const QString& label, QUuid& id) const;
    void tagsArrivingInPlace(Random& random);
    void tagsArrivingInACopy(Random& random);
    void garbageWhileACopyIsMerged(Random& random);
    void turnIntoFolderOrFifo(Random& random);
    void turnBack(const TurnedFile& turned);
    void turnBackDue(int step);

    // --- ending and checks
    void end(Ending ending, bool diskStaysFull);
    void endChild(int signal);
    // An end that could not wait for its storage on the slow disk says so with a non-zero status;
    // what it confirmed must still be there after the next start.
    bool endsOnASlowDisk() const { return m_slowEnd; }
    void endWindow();
    void restartWhileFull();
    void restartAndCheck();
    void checkSetAsideTagsMerged();
    QStringList violations() const;
    bool holdsWithin(int ms);
    void spinFor(int ms);
    // The same without spinning: for the pauses of seconds a slow copy makes.
    void restFor(int ms);

    void fail(const QString& what) { m_failures.append(what); }
    // A fault that does not stop the run: its later steps may find others.
    void failAtEnd(const QString& what) {
        if (!m_lateFailures.contains(what))
            m_lateFailures.append(what);
    }
    void note(const QString& step);
    void tell(const QString& outcome);
    void kind(const char* name) { m_kinds.insert(QString::fromLatin1(name)); }
    QString nextLabel(const char* origin) { return QStringLiteral("%1 %2").arg(origin).arg(++m_counter); }

    DataFolderLayout layout() const { return DataFolderLayout(m_folder); }
    QString monthFile() const;
    // The month before the current one, where records started earlier lie.
    QString earlierMonthFile() const;
    static QDateTime earlierMoment() { return QDateTime::currentDateTimeUtc().addDays(-35); }
    QString tagsFile() const { return layout().tagsDocumentPath(); }
    QString socketName() const { return m_root.filePath(QStringLiteral("home/runtime/quorva-intents")); }
    QString delayControl() const { return m_root.filePath(QStringLiteral("disk-delay")); }

    unsigned m_seed;
    RunOptions m_options;
    Random m_plan;
    QTemporaryDir m_root;
    SmallDisk m_disk{m_root.filePath(QStringLiteral("disk")), "16m"};
    QString m_folder = m_root.filePath(QStringLiteral("disk/Quorva"));
    // A link to the data folder, as a user reaches it through a link in their home.
    QString m_link = m_root.filePath(QStringLiteral("Quorva link"));
    LinkPlan m_linkPlan = LinkPlan::none;
    bool m_restarted = false;
    EndingPlan m_endingPlan;
    int m_slowFor = 0;
    bool m_slowEnd = false;
    std::vector<TurnedFile> m_turned;
    QByteArray m_firstTags;
    // Where the application keeps at its end what the data folder refused.
    QString m_dataHome = m_root.filePath(QStringLiteral("home/.local/share"));
    QByteArray m_formerDataHome;
    int m_fullFor = 0;
    NotificationCenter m_notifications;
    std::shared_ptr<QSettings> m_appGroup =
        std::make_shared<QSettings>(m_root.filePath(QStringLiteral("group.conf")), QSettings::IniFormat);
    FixedLocation m_location;
    std::unique_ptr<ShownFolder> m_shown;
    AppState* m_state = nullptr;
    std::unique_ptr<ChildApplication> m_child;
    // Kept where they are as more are added: a step holds one while an outside action adds another.
    std::deque<Subject> m_subjects;
    std::deque<TagSubject> m_tagSubjects;
    std::map<QString, QList<QByteArray>> m_snapshots;
    QStringList m_steps;
    QStringList m_outcomes;
    QStringList m_failures;
    QStringList m_lateFailures;
    std::set<QString> m_kinds;
    int m_counter = 0;
    int m_step = 0;
    bool m_hung = false;
};

} // namespace quorva::test

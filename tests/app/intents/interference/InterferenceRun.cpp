#include "InterferenceRun.h"

#include "app/shell/QuitGuard.h"
#include "app/state/ExternalChangeMonitor.h"
#include "shared/storage/ConflictResolutionService.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/UuidText.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorva::test {

namespace {

// What the store says of a change it had no room for: kept, and written once there is room.
bool keptForLater(const std::optional<QString>& error) {
    return error && error->contains(QStringLiteral("Not saved yet"));
}

bool keptForLater(const IntentClient::Outcome& outcome) {
    return outcome.kind == IntentClient::Outcome::Kind::answered && !outcome.reply.succeeded &&
           keptForLater(QString::fromStdString(outcome.reply.text));
}

bool succeeded(const IntentClient::Outcome& outcome) {
    return outcome.kind == IntentClient::Outcome::Kind::answered && outcome.reply.succeeded;
}

QString quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A file's bytes, or nothing when it cannot be read (it went between the look and the read, or a
// folder or FIFO stands in its place).
std::optional<QByteArray> bytesOf(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The file opened where it is, keeping its inode, as a copy made in place writes it (rsync
// --inplace); a folder or a FIFO in its place is neither written nor waited on. -1 when it cannot be.
int openInPlace(const QString& path, bool truncate) {
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
}

// As far as the disk has room.
void writeOut(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

// As far as the disk has room: a copy written on a full disk is cut short, as a sync tool's is.
void writeAsFarAsItGoes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    const int fd = openInPlace(path, true);
    if (fd < 0)
        return;
    writeOut(fd, bytes);
    ::close(fd);
}

void replaceByRename(const QString& path, const QByteArray& bytes) {
    const QString beside = path + QStringLiteral(".incoming");
    writeAsFarAsItGoes(beside, bytes);
    if (std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(beside);
}

bool isRegularFile(const QString& path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

std::mt19937 randomFor(std::initializer_list<unsigned> parts) {
    std::seed_seq sequence(parts);
    return std::mt19937(sequence);
}

} // namespace

InterferenceRun::InterferenceRun(unsigned seed, RunOptions options)
    : m_seed(seed), m_options(options), m_plan(randomFor({seed})) {
    // The end of the application keeps what the data folder refused under the data home: one of
    // this run's own, for the application in this process as for the one in a child process.
    m_formerDataHome = qgetenv("XDG_DATA_HOME");
    QDir().mkpath(m_dataHome);
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
}

InterferenceRun::~InterferenceRun() {
    if (m_formerDataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", m_formerDataHome);
}

QString InterferenceRun::run() {
    QDir().mkpath(m_folder);
    // Private, as the runtime folder and the temporary folder of a user are: the socket lives there.
    for (const char* sub : {"home/runtime", "home/tmp", "command-runtime", "command-tmp"}) {
        QDir().mkpath(m_root.filePath(QLatin1String(sub)));
        QFile::setPermissions(m_root.filePath(QLatin1String(sub)),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A share of the seeds run the real program as a process of its own, and end it by signals.
    const bool child = m_plan() % 5 == 0;
    const int steps = 12 + int(m_plan() % 12);
    const Ending ending = m_plan() % 2 ? Ending::quit : Ending::killedAfterWriteBack;
    // A third of the endings that may come on a full disk do: the disk fills three steps before.
    const bool endsFull =
        ending == Ending::quit && m_plan() % 3 == 0 && m_options.diskFills && m_disk.isMounted();
    // How the end comes, beyond the above: drawn after it, each draw made whether it counts or not.
    constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
    m_endingPlan.signal = endingSignals[m_plan() % 3];
    m_endingPlan.duringCommand = m_plan() % 4 == 0;
    // An end that gives up on a hanging disk leaves the store's last work running in this process,
    // past the next start on the folder and under the leak checker at exit, where the real program's
    // end takes that work with it: only the real program's seeds end so (drawn all the same, so that
    // a seed takes the same steps but for this).
    m_endingPlan.slowDisk = m_plan() % 6 == 0 && child;
    const unsigned windowQuit = m_plan() % 4;
    m_endingPlan.windowQuit = windowQuit == 0   ? EndingPlan::WindowQuit::signalWhileAnswerPending
                              : windowQuit == 1 ? EndingPlan::WindowQuit::signalWhileAsking
                                                : EndingPlan::WindowQuit::plain;
    const bool killed = m_plan() % 3 == 0;
    const bool restartFull = m_plan() % 2 == 0;
    const unsigned link = m_plan() % 6;
    m_endingPlan.killedOnFullDisk = endsFull && child && killed;
    m_endingPlan.restartWhileFull = endsFull && restartFull;
    m_linkPlan = link == 0 ? LinkPlan::linkThenReal : link == 1 ? LinkPlan::realThenLink : LinkPlan::none;
    if (m_linkPlan != LinkPlan::none) {
        QFile::link(m_folder, m_link);
        kind("the data folder reached through a link");
    }
    m_location.folder = shownFolder();
    if (child)
        m_child = std::make_unique<ChildApplication>(shownFolder(), m_root.filePath(QStringLiteral("home")),
                                                     delayControl());

    HybridStorageService seed(m_folder, QTimeZone::utc());
    const Tag work(QUuid::createUuid(), QStringLiteral("Work"), QStringLiteral("#336699"),
                   QDateTime::currentDateTimeUtc(), false);
    seed.saveTags({work});
    m_tagSubjects.push_back({work.name(), work.id(), {true, work.name(), false}, {}});
    m_firstTags = bytesOf(tagsFile()).value_or(QByteArray());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 3; ++i) {
        const TimeRecord record(QUuid::createUuid(), now.addSecs(-60 + 10 * i), now.addSecs(-55 + 10 * i),
                                work.id(), QStringLiteral("seeded %1").arg(i), {}, {});
        seed.saveRecord(record);
        m_subjects.push_back({*record.comment(), record.id(), {true, false, record.comment()}, {}, {}});
    }
    const TimeRecord running(QUuid::createUuid(), now.addSecs(-10), std::nullopt, std::nullopt,
                             QStringLiteral("seeded running"), {}, {});
    seed.saveRecord(running);
    m_subjects.push_back({*running.comment(), running.id(), {true, true, running.comment()}, {}, {}});
    // A month before this one: a record made then, and a timer started then and running still.
    const QDateTime earlier = earlierMoment();
    const TimeRecord earlierRecord(QUuid::createUuid(), earlier, earlier.addSecs(600), work.id(),
                                   QStringLiteral("earlier record"), {}, {});
    const TimeRecord earlierRunning(QUuid::createUuid(), earlier.addSecs(900), std::nullopt, std::nullopt,
                                    QStringLiteral("earlier running"), {}, {});
    for (const TimeRecord& record : {earlierRecord, earlierRunning}) {
        seed.saveRecord(record);
        m_subjects.push_back(
            {*record.comment(), record.id(), {true, record.isRunning(), record.comment()}, {}, {}});
    }
    takeSnapshot();

    note(isChild() ? QStringLiteral("program started") : QStringLiteral("started"));
    startApplication();
    for (int step = 0; step < steps && m_failures.isEmpty(); ++step) {
        if (endsFull && step == steps - 3 && !m_disk.isFull()) {
            note(QStringLiteral("disk full to the end"));
            m_disk.fill();
        }
        if (endsFull && step >= steps - 3)
            m_fullFor = steps;
        takeStep(step);
    }
    if (m_failures.isEmpty())
        end(ending, endsFull);
    if (m_failures.isEmpty() && m_endingPlan.restartWhileFull && m_disk.isFull())
        restartWhileFull();
    if (m_failures.isEmpty())
        restartAndCheck();
    stopApplication();
    setDiskDelay(0);
    m_failures.append(m_lateFailures);
    if (m_failures.isEmpty())
        return {};
    QString report = QStringLiteral("seed %1 failed: %2\n  steps: %3")
                         .arg(m_seed)
                         .arg(m_failures.join(QStringLiteral("; ")), m_steps.join(QStringLiteral(", ")));
    if (!m_outcomes.isEmpty())
        report += QStringLiteral("\n  outcomes: ") + m_outcomes.join(QStringLiteral(", "));
    return report;
}

// --- the application -------------------------------------------------------------------------------

void InterferenceRun::startApplication() {
    if (m_child) {
        // Up once it has read the month: a stop of a record that does not run reads it and stops
        // nothing. A month deleted before the program read it takes nothing it confirmed.
        launcher::CommandRequest probe;
        probe.kind = launcher::CommandRequest::Kind::stopTimerFromWidget;
        probe.timerId = UuidText::format(*m_subjects.front().id).toStdString();
        m_child->setFolder(shownFolder());
        if (!m_child->start(probe))
            fail(QStringLiteral("the program did not start: ") + m_child->output());
        return;
    }
    m_location.folder = shownFolder();
    AppStateEnvironment env;
    env.notifications = &m_notifications;
    env.appGroupSettings = m_appGroup;
    env.timeZone = QTimeZone::utc();
    // As the program builds it: the state, and the socket whose commands act through its store.
    m_shown = std::make_unique<ShownFolder>(m_location, false, socketName(), std::move(env));
    m_state = &m_shown->state();
    if (!m_shown->listen())
        fail(QStringLiteral("the host did not listen"));
    await(m_state->loadData(), QStringLiteral("the first load"));
}

void InterferenceRun::stopApplication() {
    if (m_child) {
        m_child->kill();
        return;
    }
    if (!m_shown)
        return;
    if (m_hung) {
        // Its coroutine would resume on a state destroyed under it.
        (void)m_shown.release();
        m_state = nullptr;
        return;
    }
    spinUntil([&] { return !m_state->isLoading(); }, 5000);
    m_shown.reset();
    m_state = nullptr;
}

// A coroutine shares its result with the run, so that one that never ends leaves nothing dangling.
template <typename T> struct Awaited {
    Ended<T> ended;
    bool done = false;
};

template <typename T> QCoro::Task<> captureShared(QCoro::Task<T> task, std::shared_ptr<Awaited<T>> box) {
    co_await captureInto(std::move(task), box->ended, box->done);
}

template <typename T>
std::optional<Ended<T>> InterferenceRun::await(QCoro::Task<T> task, const QString& what) {
    auto box = std::make_shared<Awaited<T>>();
    captureShared(std::move(task), box);
    if (!spinUntil([&] { return box->done; }, 30000)) {
        fail(what + QStringLiteral(" never ended"));
        m_hung = true;
        return std::nullopt;
    }
    return box->ended;
}

IntentClient::Outcome InterferenceRun::send(const launcher::CommandRequest& request, bool together) {
    const QString name = m_child ? m_child->socketName() : socketName();
    std::future<IntentClient::Outcome> sent =
        std::async(std::launch::async, [request, name] { return IntentClient::send(request, name, 20000); });
    stepTogether(together);
    spinUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
    const IntentClient::Outcome outcome = sent.get();
    if (!succeeded(outcome))
        tell(QStringLiteral("answered: ") + QString::fromStdString(outcome.reply.text));
    return outcome;
}

// --- steps -------------------------------------------------------------------------------------------

void InterferenceRun::takeStep(int index) {
    // Every step draws from a stream of its own, so that what one step met (a record gone, a change
    // refused) changes nothing of the next ones: a seed takes the same steps in every run.
    m_step = index;
    turnBackDue(index);
    Random random = randomFor({m_seed, unsigned(index)});
    // Now and then the application's change and an outside action meet: the action lands while
    // the change is queued or being written.
    const bool together = random() % 3 == 0;
    const unsigned kind = random() % 10;
    const bool newTag = random() % 3 == 0;
    const bool other = random() % 4 == 0;
    if (other) {
        otherStep(random, together);
    } else if (m_child) {
        if (kind < 3)
            commandStart(together, newTag);
        else if (kind < 5)
            commandStop(random, together);
        else
            outsideAction(random);
    } else {
        switch (kind) {
        case 0:
        case 1:
            windowStart(together, newTag);
            break;
        case 2:
            windowStop(random, together);
            break;
        case 3:
            windowEdit(random, together);
            break;
        case 4:
            windowDeleteAndMaybeUndo(random, together);
            break;
        case 5:
            tagChange(random, together);
            break;
        case 6:
            commandStart(together, newTag);
            break;
        case 7:
            commandStop(random, together);
            break;
        default:
            outsideAction(random);
            break;
        }
    }
    if (m_disk.isFull() && --m_fullFor <= 0) {
        note(QStringLiteral("room made"));
        m_disk.makeRoom();
    }
    if (m_slowFor > 0 && --m_slowFor == 0) {
        note(QStringLiteral("disk fast again"));
        setDiskDelay(0);
    }
    if (random() % 4 == 0)
        takeSnapshot();
    // Sometimes the next step comes at once, sometimes after the window has caught up.
    const unsigned pause = random();
    if (pause % 2)
        spinFor(int(pause / 2 % 40));
}

// A step whose target is gone does nothing of its own; the outside action planned with it still
// lands, as the seed has it.
void InterferenceRun::nothingDone(const QString& why, bool together, unsigned stream) {
    tell(why + QStringLiteral(": nothing done"));
    stepTogether(together, stream);
}

void InterferenceRun::stepTogether(bool together, unsigned stream) {
    if (!together)
        return;
    Random random = randomFor({m_seed, unsigned(m_step), stream});
    outsideAction(random);
}

InterferenceRun::Subject& InterferenceRun::drawSubject(Random& random) {
    return m_subjects.at(random() % m_subjects.size());
}

// The record as the window shows it now, among the running timers and today's records.
std::optional<TimeRecord> InterferenceRun::shown(Subject& subject) {
    for (const QList<TimeRecord>& records : {m_state->runningTimers(), m_state->todayRecords()}) {
        for (const TimeRecord& record : records) {
            if (subject.id ? record.id() == *subject.id : record.comment() == subject.label) {
                subject.id = record.id();
                return record;
            }
        }
    }
    return std::nullopt;
}

void InterferenceRun::windowStart(bool together, bool newTag) {
    const QString comment = nextLabel("window");
    std::optional<std::size_t> tag;
    if (newTag) {
        tag = m_tagSubjects.size();
        m_tagSubjects.push_back({nextLabel("new tag"), std::nullopt, {}, {}});
    }
    note(QStringLiteral("window start ") + comment +
         (tag ? QStringLiteral(" with new tag ") + m_tagSubjects[*tag].label : QString()));
    if (tag && m_disk.isFull())
        kind("new tag from the window on a full disk");
    const std::size_t subject = m_subjects.size();
    m_subjects.push_back({comment, std::nullopt, {}, tag, {}});
    QCoro::Task<> started =
        m_state->startTimerWithTagName(tag ? m_tagSubjects[*tag].label : QString(), comment);
    stepTogether(together);
    const std::optional<Ended<void>> ended = await(std::move(started), QStringLiteral("a start"));
    if (!ended)
        return;
    const bool made = ended->succeeded || keptForLater(ended->error);
    if (keptForLater(ended->error)) {
        tell(comment + QStringLiteral(" kept for want of room"));
        if (tag)
            kind("new tag from the window on a full disk");
    }
    noteStart(subject, made, true);
}

void InterferenceRun::windowStop(Random& random, bool together) {
    Subject& subject = drawSubject(random);
    note(QStringLiteral("window stop ") + quoted(subject.label));
    const std::optional<TimeRecord> record = shown(subject);
    if (!record || !record->isRunning())
        return nothingDone(quoted(subject.label) + QStringLiteral(" is not shown running"), together);
    QCoro::Task<std::optional<QString>> stopping = m_state->stopTimer(*record);
    stepTogether(together);
    const std::optional<Ended<std::optional<QString>>> ended =
        await(std::move(stopping), QStringLiteral("a stop"));
    if (!ended)
        return;
    const bool confirmed = ended->value && (!*ended->value || keptForLater(*ended->value));
    subject.expected.running = confirmed ? std::optional<bool>(false) : std::nullopt;
}

void InterferenceRun::windowEdit(Random& random, bool together) {
    Subject& subject = drawSubject(random);
    const QString comment = nextLabel("edited");
    note(QStringLiteral("window edit ") + quoted(subject.label));
    const std::optional<TimeRecord> record = shown(subject);
    if (!record)
        return nothingDone(quoted(subject.label) + QStringLiteral(" is not shown"), together);
    TimeRecord edited = *record;
    edited.setComment(comment);
    subject.expected.comment = saveEdit(edited, together) ? edited.comment() : std::nullopt;
}

bool InterferenceRun::saveEdit(const TimeRecord& edited, bool together) {
    // As the views save: a running timer's field by its autosave, which gives way to a stop under
    // way, a stopped record from its editor.
    if (edited.isRunning()) {
        QCoro::Task<bool> saving = m_state->autoSaveRunningTimer(edited);
        stepTogether(together);
        const std::optional<Ended<bool>> ended = await(std::move(saving), QStringLiteral("an autosave"));
        return ended && ended->value.value_or(false);
    }
    QCoro::Task<> update = m_state->updateRecordThrowing(edited);
    stepTogether(together);
    const std::optional<Ended<void>> ended = await(std::move(update), QStringLiteral("an edit"));
    return ended && (ended->succeeded || keptForLater(ended->error));
}

void InterferenceRun::windowDeleteAndMaybeUndo(Random& random, bool together) {
    Subject& subject = drawSubject(random);
    const bool undo = random() % 2 == 0;
    const bool undoTogether = random() % 3 == 0;
    note(QStringLiteral("window delete ") + quoted(subject.label) +
         (undo ? QStringLiteral(" and undo") : QString()));
    const std::optional<TimeRecord> record = shown(subject);
    if (!record) {
        nothingDone(quoted(subject.label) + QStringLiteral(" is not shown"), together);
        return stepTogether(undo && undoTogether, 2);
    }
    QCoro::Task<std::optional<QString>> deleting = m_state->softDeleteRecord(*record);
    stepTogether(together);
    const std::optional<Ended<std::optional<QString>>> ended =
        await(std::move(deleting), QStringLiteral("a deletion"));
    if (!ended)
        return;
    ExpectedRecord& expected = subject.expected;
    if (!ended->value || (*ended->value && !keptForLater(*ended->value))) {
        expected.exists.reset();
        if (undo)
            nothingDone(QStringLiteral("not deleted: no undo"), undoTogether, 2);
        return;
    }
    expected.exists = false;
    if (!undo)
        return;
    std::optional<PendingDeletion> pending;
    for (const PendingDeletion& deletion : m_state->pendingDeletions()) {
        if (deletion.record.id() == record->id())
            pending = deletion;
    }
    if (!pending)
        return nothingDone(QStringLiteral("no undo offered"), undoTogether, 2);
    QCoro::Task<> undoing = m_state->undoDelete(*pending);
    stepTogether(undoTogether, 2);
    if (!await(std::move(undoing), QStringLiteral("an undo")))
        return;
    const bool stillPending =
        std::any_of(m_state->pendingDeletions().begin(), m_state->pendingDeletions().end(),
                    [&](const PendingDeletion& d) { return d.id == pending->id; });
    expected.exists = stillPending ? std::optional<bool>(false) : std::optional<bool>(true);
}

void InterferenceRun::tagChange(Random& random, bool together) {
    const unsigned choice = random() % 3;
    TagSubject& target = m_tagSubjects.at(random() % m_tagSubjects.size());
    if (choice == 0) {
        const std::size_t index = m_tagSubjects.size();
        m_tagSubjects.push_back({nextLabel("tag"), std::nullopt, {}, {}});
        const QString name = m_tagSubjects[index].label;
        note(QStringLiteral("tag create ") + quoted(name));
        QCoro::Task<std::optional<Tag>> creating = m_state->createTag(name);
        stepTogether(together);
        const std::optional<Ended<std::optional<Tag>>> ended =
            await(std::move(creating), QStringLiteral("a tag's creation"));
        if (ended && ended->value && *ended->value) {
            m_tagSubjects[index].id = (*ended->value)->id();
            m_tagSubjects[index].expected = {true, name, false};
        } else if (ended && keptForLater(ended->error)) {
            m_tagSubjects[index].expected = {true, name, false};
        }
        return;
    }
    if (choice == 1) {
        const QString name = nextLabel("renamed");
        note(QStringLiteral("tag rename ") + quoted(target.label));
        const std::optional<Tag> tag = shownTag(target);
        if (!tag)
            return nothingDone(quoted(target.label) + QStringLiteral(" is not shown"), together);
        QCoro::Task<std::optional<QString>> renaming = m_state->renameTag(*tag, name);
        stepTogether(together);
        const std::optional<Ended<std::optional<QString>>> ended =
            await(std::move(renaming), QStringLiteral("a rename"));
        const bool confirmed = ended && ended->value && (!*ended->value || keptForLater(*ended->value));
        target.expected.name = confirmed ? std::optional<QString>(name) : std::nullopt;
        return;
    }
    note(QStringLiteral("tag delete ") + quoted(target.label));
    const std::optional<Tag> tag = shownTag(target);
    if (!tag)
        return nothingDone(quoted(target.label) + QStringLiteral(" is not shown"), together);
    // Only a tag no record uses is deleted here: what deleting a used one does to its records is
    // the tag tests' concern.
    if (tagInUse(target))
        return nothingDone(quoted(target.label) + QStringLiteral(" is in use"), together);
    QCoro::Task<std::optional<QString>> deleting = m_state->deleteTag(*tag);
    stepTogether(together);
    const std::optional<Ended<std::optional<QString>>> ended =
        await(std::move(deleting), QStringLiteral("a tag's deletion"));
    const bool confirmed = ended && ended->value && (!*ended->value || keptForLater(*ended->value));
    target.expected.exists = confirmed ? std::optional<bool>(false) : std::nullopt;
}

std::optional<Tag> InterferenceRun::shownTag(TagSubject& tag) {
    for (const Tag& shownOne : m_state->tags()) {
        if (tag.id ? shownOne.id() == *tag.id : shownOne.name() == tag.label) {
            tag.id = shownOne.id();
            return shownOne;
        }
    }
    return std::nullopt;
}

bool InterferenceRun::tagInUse(const TagSubject& tag) {
    const auto uses = [&](const TimeRecord& record) { return tag.id && record.tagId() == tag.id; };
    for (const auto& [id, record] : FolderOnDisk::read(m_folder).records) {
        if (uses(record))
            return true;
    }
    for (const QList<TimeRecord>& records : {m_state->runningTimers(), m_state->todayRecords()}) {
        if (std::any_of(records.begin(), records.end(), uses))
            return true;
    }
    return std::any_of(m_subjects.begin(), m_subjects.end(), [&](const Subject& subject) {
        return subject.newTag && &m_tagSubjects[*subject.newTag] == &tag;
    });
}

void InterferenceRun::commandStart(bool together, bool newTag) {
    const QString comment = nextLabel("command");
    std::optional<std::size_t> tag;
    if (newTag) {
        tag = m_tagSubjects.size();
        m_tagSubjects.push_back({nextLabel("new tag"), std::nullopt, {}, {}});
    }
    note(QStringLiteral("command start ") + comment +
         (tag ? QStringLiteral(" with new tag ") + m_tagSubjects[*tag].label : QString()));
    if (tag && m_disk.isFull())
        kind("new tag from a command on a full disk");
    const std::size_t subject = m_subjects.size();
    m_subjects.push_back({comment, std::nullopt, {}, tag, {}});
    launcher::CommandRequest request;
    request.kind = launcher::CommandRequest::Kind::startTimer;
    request.comment = comment.toStdString();
    if (tag)
        request.tagName = m_tagSubjects[*tag].label.toStdString();
    const IntentClient::Outcome outcome = send(request, together);
    if (keptForLater(outcome)) {
        tell(comment + QStringLiteral(" kept for want of room"));
        if (tag)
            kind("new tag from a command on a full disk");
    }
    noteStart(subject, succeeded(outcome) || keptForLater(outcome), succeeded(outcome));
}

void InterferenceRun::commandStop(Random& random, bool together) {
    const bool all = random() % 2 == 0;
    Subject& subject = drawSubject(random);
    launcher::CommandRequest request;
    if (all) {
        request.kind = launcher::CommandRequest::Kind::stopTimer;
        note(QStringLiteral("command stop all"));
    } else {
        note(QStringLiteral("command stop one ") + quoted(subject.label));
        if (!subject.id && isChild()) {
            if (const std::optional<TimeRecord> onDisk =
                    FolderOnDisk::read(m_folder).recordWithComment(subject.label))
                subject.id = onDisk->id();
        } else if (!subject.id) {
            shown(subject);
        }
        if (!subject.id)
            return nothingDone(quoted(subject.label) + QStringLiteral(" is not known"), together);
        request.kind = launcher::CommandRequest::Kind::stopTimerFromWidget;
        request.timerId = UuidText::format(*subject.id).toStdString();
    }
    const IntentClient::Outcome outcome = send(request, together);
    const bool confirmed = succeeded(outcome) || keptForLater(outcome);
    if (!all) {
        subject.expected.running = confirmed ? std::optional<bool>(false) : std::nullopt;
        return;
    }
    noteStopAll(confirmed);
}

void InterferenceRun::noteStopAll(bool confirmed, const std::set<QUuid>* seen) {
    for (Subject& each : m_subjects) {
        const bool wasSeen = !seen || (each.id && seen->count(*each.id) > 0);
        if (each.expected.exists == true && wasSeen)
            each.expected.running = confirmed ? std::optional<bool>(false) : std::nullopt;
        else if (each.expected.exists == true && confirmed)
            // A program that read the folder a moment later may have seen it running, and stopped it.
            each.expected.running.reset();
        else if (!each.expected.exists)
            each.expected.running.reset();
    }
}

// A start is known by its comment, which no other change gives: the window shows it once it has
// caught up with the change, and the files hold it once they are written back.
// A start made in the window is shown at once, even when it is kept for want of room, or its record
// is on disk already (a reload read the folder just before); one made by a command is shown once
// the window has read it, which a full disk may put off. Either way the files hold it once there is
// room.
void InterferenceRun::noteStart(std::size_t index, bool made, bool mustBeShown) {
    Subject& subject = m_subjects[index];
    if (made)
        subject.expected = {true, true, subject.label};
    if (subject.newTag)
        noteNewTag(*subject.newTag, made);
    if (isChild() || !made)
        return;
    if (spinUntil(
            [&] {
                return shown(m_subjects[index]).has_value() ||
                       FolderOnDisk::read(m_folder).recordWithComment(m_subjects[index].label).has_value();
            },
            mustBeShown ? 3000 : 1000))
        return;
    if (mustBeShown)
        fail(
            QStringLiteral("the start %1 is neither shown nor on disk").arg(quoted(m_subjects[index].label)));
    else
        tell(quoted(m_subjects[index].label) + QStringLiteral(" is not shown"));
}

void InterferenceRun::noteNewTag(std::size_t index, bool made) {
    TagSubject& tag = m_tagSubjects[index];
    if (!made)
        return;
    tag.expected = {true, tag.label, false};
    if (isChild())
        return;
    for (const Tag& shownTag : m_state->tags()) {
        if (shownTag.name() == tag.label)
            tag.id = shownTag.id();
    }
}

// --- outside actions ----------------------------------------------------------------------------------

QString InterferenceRun::monthFile() const {
    const YearMonth month = DataFolderLayout::monthOf(QDateTime::currentDateTimeUtc(), QTimeZone::utc());
    return layout().recordDocumentPath(month.year, month.month);
}

QString InterferenceRun::earlierMonthFile() const {
    const YearMonth month = DataFolderLayout::monthOf(earlierMoment(), QTimeZone::utc());
    return layout().recordDocumentPath(month.year, month.month);
}

void InterferenceRun::takeSnapshot() {
    for (const QString& path : {monthFile(), earlierMonthFile(), tagsFile()}) {
        if (const std::optional<QByteArray> bytes = bytesOf(path); bytes && !bytes->isEmpty())
            m_snapshots[path].append(*bytes);
    }
}

std::optional<QByteArray> InterferenceRun::olderCopyOf(const QString& path, Random& random) {
    const unsigned draw = random();
    const QList<QByteArray>& copies = m_snapshots[path];
    if (copies.isEmpty()) {
        tell(QStringLiteral("no older copy: nothing done"));
        return std::nullopt;
    }
    return copies.at(qsizetype(draw % copies.size()));
}

void InterferenceRun::outsideAction(Random& random) {
    const bool tags = random() % 4 == 0;
    const unsigned action = random() % 12;
    // A month before the current one is where records started earlier lie.
    const bool earlier = !tags && random() % 4 == 0;
    const QString path = tags ? tagsFile() : earlier ? earlierMonthFile() : monthFile();
    const QString which = tags      ? QStringLiteral("tags")
                          : earlier ? QStringLiteral("earlier month")
                                    : QStringLiteral("month");
    if (earlier)
        kind("an outside action on an earlier month");
    const auto damaged = [&](const char* how) {
        if (tags)
            kind("tags file damaged");
        note(which + QLatin1Char(' ') + QLatin1String(how));
    };
    const auto olderTags = [&] {
        if (tags && m_disk.isFull())
            kind("older tags copy on a full disk");
    };
    switch (action) {
    case 0:
        note(which + QStringLiteral(" deleted"));
        QFile::remove(path);
        break;
    case 1:
        note(which + QStringLiteral(" older copy moved in"));
        olderTags();
        if (const std::optional<QByteArray> older = olderCopyOf(path, random))
            replaceByRename(path, *older);
        break;
    case 2:
        note(which + QStringLiteral(" older copy copied in"));
        olderTags();
        if (const std::optional<QByteArray> older = olderCopyOf(path, random))
            writeAsFarAsItGoes(path, *older);
        break;
    case 3: {
        note(which + QStringLiteral(" written in halves"));
        olderTags();
        const int pause = int(random() % 30);
        if (const std::optional<QByteArray> older = olderCopyOf(path, random)) {
            if (const int fd = openInPlace(path, true); fd >= 0) {
                writeOut(fd, older->left(older->size() / 2));
                spinFor(pause);
                writeOut(fd, older->mid(older->size() / 2));
                ::close(fd);
            }
        }
        break;
    }
    case 4: {
        damaged("garbage");
        QByteArray garbage(64 + int(random() % 3000), '\0');
        for (char& byte : garbage)
            byte = char(random());
        replaceByRename(path, garbage);
        break;
    }
    case 5: {
        damaged("zero bytes");
        if (isRegularFile(path))
            QFile::resize(path, 0);
        break;
    }
    case 6: {
        damaged("cut short");
        const bool first100 = random() % 2 == 0;
        const unsigned share = random();
        if (const std::optional<QByteArray> bytes = bytesOf(path); bytes && !bytes->isEmpty()) {
            QFile::resize(path, first100 ? std::min<qsizetype>(100, bytes->size() - 1)
                                         : qsizetype(share % bytes->size()));
        }
        break;
    }
    case 7:
        conflictCopy(path, tags, random);
        break;
    case 8:
        if (tags)
            conflictCopy(path, tags, random);
        else
            copyWithAnotherActorsRecord(path, random);
        break;
    case 9: {
        note(QStringLiteral("folder moved away and back"));
        const int pause = int(random() % 60);
        const QString away = m_folder + QStringLiteral(".away");
        if (QDir().rename(m_folder, away)) {
            spinFor(pause);
            if (!QDir().rename(away, m_folder)) {
                // The application made the folder again meanwhile. What the new one lacks comes back
                // file by file, as a sync tool brings it: a copy not merged yet among them.
                tell(QStringLiteral("made again while away: the files it lacks moved back"));
                QDirIterator files(away, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                while (files.hasNext()) {
                    const QString from = files.next();
                    const QString to = m_folder + QLatin1Char('/') + QDir(away).relativeFilePath(from);
                    QDir().mkpath(QFileInfo(to).path());
                    if (!QFileInfo::exists(to))
                        QFile::rename(from, to);
                }
                QDir(away).removeRecursively();
            }
        }
        break;
    }
    default:
        // Half the quiet moments fill the disk, for the next few steps.
        if (m_options.diskFills && m_disk.isMounted() && !m_disk.isFull() && random() % 2 == 0) {
            note(QStringLiteral("disk full"));
            m_disk.fill();
            m_fullFor = 1 + int(random() % 4);
            break;
        }
        note(QStringLiteral("quiet"));
        break;
    }
}

// An older copy under a name a sync tool or a user gives it: conflict copies beside the file, which
// the application merges and removes, and copies named as a file manager names them, in the year
// folder, in records/ and at the top of the data folder, which it reports.
void InterferenceRun::conflictCopy(const QString& path, bool tags, Random& random) {
    const QFileInfo info(path);
    const unsigned draw = random() % 7;
    const bool followUp = random() % 2 == 0;
    QString copy;
    if (draw < 4) {
        const char* const marks[] = {" (conflicted copy 2026-12-15)", " [conflicted]",
                                     "_conflict-20261215-101010", " (Conflict 2026-12-15)"};
        copy = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1String(marks[draw]) +
               QStringLiteral(".automerge");
        if (!ConflictResolutionService::isConflictCopyName(QFileInfo(copy).fileName()))
            fail(QStringLiteral("%1 is not taken for a conflict copy").arg(copy));
    } else {
        const QString name = QStringLiteral("Copy of ") + info.fileName();
        const QString places[] = {info.path(), layout().recordsPath(), m_folder};
        copy = (tags ? m_folder : places[draw - 4]) + QLatin1Char('/') + name;
        kind("copy named as a file manager names it");
    }
    note((tags ? QStringLiteral("tags") : QStringLiteral("month")) + QStringLiteral(" copy ") +
         QDir(m_folder).relativeFilePath(copy) +
         (followUp ? QStringLiteral(", then an action at its merge") : QString()));
    if (const std::optional<QByteArray> older = olderCopyOf(path, random)) {
        writeAsFarAsItGoes(copy, *older);
        if (followUp)
            rightAfterMerge(copy, path, random);
    }
}

// Another machine's record arrives in a conflict copy of the month: once the application has merged
// it, the record is the application's to keep, whatever befalls the month's file after.
void InterferenceRun::copyWithAnotherActorsRecord(const QString& path, Random& random) {
    const QString label = nextLabel("another machine's");
    note(QStringLiteral("month conflict copy with ") + quoted(label) +
         QStringLiteral(", then an action at its merge"));
    kind("another machine's record, then an action at its merge");
    const SharedDocument month = FolderOnDisk::load(path);
    if (!month)
        return tell(QStringLiteral("the month cannot be read: nothing done"));
    month->setActor(automerge::ActorId::random());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TimeRecord record(QUuid::createUuid(), now.addSecs(-30), now.addSecs(-25), std::nullopt, label, {},
                            {});
    AutomergeTimeRecord::create(month, automerge::ROOT, record);
    AutomergeDocument::commitNow(*month);
    const QFileInfo info(path);
    // A name of its own: a copy still waiting (on a full disk) is not overwritten by the next one.
    const QString copy = info.path() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral(" (conflicted copy 2026-12-03 %1).automerge").arg(m_counter);
    writeAsFarAsItGoes(copy, AutomergeDocument::save(*month));
    m_subjects.push_back({label, record.id(), {}, {}, copy});
    rightAfterMerge(copy, path, random);
    if (!QFileInfo::exists(copy))
        m_subjects.back().expected = {true, false, label};
}

// The next step of a sync tool, within milliseconds of the application's merge (it removes the copy
// once it has merged it): the month or the tags deleted, emptied, or an older copy put in place.
void InterferenceRun::rightAfterMerge(const QString& copy, const QString& path, Random& random) {
    const bool tags = path == tagsFile();
    const unsigned action = random() % 3;
    const std::optional<QByteArray> older =
        m_snapshots[path].isEmpty()
            ? std::nullopt
            : std::optional(m_snapshots[path].at(random() % m_snapshots[path].size()));
    const QDeadlineTimer deadline(2000);
    while (QFileInfo::exists(copy) && !deadline.hasExpired()) {
        if (m_state)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        else
            QThread::usleep(500);
    }
    if (QFileInfo::exists(copy))
        return tell(QStringLiteral("the copy is not merged: nothing more done"));
    tell(QStringLiteral("merged after %1 ms").arg(2000 - deadline.remainingTime()));
    kind("an action right after the merge of a copy");
    if (action == 0) {
        QFile::remove(path);
        tell(QStringLiteral("at the merge, deleted"));
    } else if (action == 1 || !older) {
        if (tags)
            kind("tags file damaged");
        if (isRegularFile(path))
            QFile::resize(path, 0);
        tell(QStringLiteral("at the merge, emptied"));
    } else {
        replaceByRename(path, *older);
        tell(QStringLiteral("at the merge, an older copy moved in"));
    }
}

// --- ending and checks ------------------------------------------------------------------------------

void InterferenceRun::end(Ending ending, bool diskStaysFull) {
    if (m_disk.isFull() && !diskStaysFull) {
        note(QStringLiteral("room made"));
        m_disk.makeRoom();
    }
    if (m_slowFor > 0) {
        m_slowFor = 0;
        setDiskDelay(0);
    }
    const bool quitting = ending == Ending::quit;
    // A read or write that takes seconds (a network folder) is under way when the end comes: the
    // command below starts one.
    if (quitting && m_endingPlan.slowDisk) {
        // A disk that hangs from now on leaves the program no look at its folder: an outside action
        // a moment before (a file deleted, emptied) is the program's to notice first, at its next
        // look, as before a kill -9. What it then holds is what the end on a slow disk tests.
        restFor(int(ExternalChangeMonitor::activeInterval.count()) + 1000);
        const int ms = 5000;
        note(QStringLiteral("disk slow, %1 ms a read or write, to the end").arg(ms));
        kind("an ending on a slow disk");
        setDiskDelay(ms);
        m_slowEnd = true;
    }
    // A command on its way: answered by the program, or, once its socket has closed, run on its own
    // beside the program's end.
    std::unique_ptr<CommandProcess> command;
    std::optional<std::size_t> commandSubject;
    if (quitting && (m_endingPlan.duringCommand || m_endingPlan.slowDisk)) {
        const QString label = nextLabel("command at the end");
        commandSubject = m_subjects.size();
        m_subjects.push_back({label, std::nullopt, {}, {}, {}});
        note(QStringLiteral("command start ") + label + QStringLiteral(" as the program ends"));
        kind("an ending while a command runs");
        command = launchCommand(
            {QStringLiteral("timer"), QStringLiteral("start"), QStringLiteral("--comment"), label}, true);
        restFor(m_endingPlan.slowDisk ? 300 : int(m_seed % 60));
    }
    bool folderWhole = !m_endingPlan.slowDisk;
    if (ending == Ending::killedAfterWriteBack) {
        // The write-back needs the files to be files again.
        for (const TurnedFile& turned : m_turned) {
            note(QDir(m_folder).relativeFilePath(turned.path) + QStringLiteral(" back"));
            turnBack(turned);
        }
        m_turned.clear();
        note(isChild() ? QStringLiteral("kill -9 after write-back")
                       : QStringLiteral("ended after write-back"));
        if (isChild())
            kind("kill -9 of the program");
        // Given the time its write-back takes, the files hold what the application confirmed
        // without any further step of it. A folder moved away and back is watched again from the
        // next poll on (five seconds), so that may take two of them on a busy machine.
        if (!holdsWithin(12000)) {
            fail(QStringLiteral("not written back in time: ") + violations().join(", "));
            if (m_state) {
                QStringList shownRunning;
                for (const TimeRecord& record : m_state->runningTimers())
                    shownRunning.append(record.comment().value_or(QString()));
                tell(QStringLiteral("the window shows running: ") + shownRunning.join(QStringLiteral(", ")));
            }
        }
        if (m_child)
            m_child->endBy(SIGKILL);
        else
            stopApplication();
    } else if (m_child && m_endingPlan.killedOnFullDisk) {
        note(QStringLiteral("kill -9 on a full disk"));
        kind("kill -9 of the program on a full disk");
        // What the program holds is what the kill tests; an outside action a moment before (an
        // older copy over a file) is the program's to notice first, at its next look at the folder.
        restFor(int(ExternalChangeMonitor::activeInterval.count()) + 1000);
        m_child->endBy(SIGKILL);
    } else if (m_child) {
        endChild(m_endingPlan.signal);
    } else {
        endWindow();
    }
    m_restarted = true;
    m_slowEnd = false;
    setDiskDelay(0);
    if (command && commandSubject) {
        const CommandResult result = command->finish();
        if (madeBy(result, m_subjects[*commandSubject].label))
            m_subjects[*commandSubject].expected = {true, true, m_subjects[*commandSubject].label};
    }
    // What stood in a data file's place to the end goes before the next start, as a user mends it.
    for (const TurnedFile& turned : m_turned) {
        note(QDir(m_folder).relativeFilePath(turned.path) + QStringLiteral(" back after the end"));
        turnBack(turned);
        folderWhole = false;
    }
    m_turned.clear();
    if (m_failures.isEmpty() && !m_disk.isFull() && folderWhole) {
        if (const QStringList found = violations(); !found.isEmpty())
            fail(QStringLiteral("after the end: ") + found.join(QStringLiteral(", ")));
    }
}

void InterferenceRun::endChild(int signal) {
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "SIGTERM";
    note(QLatin1String(name));
    kind(signal == SIGINT   ? "SIGINT to the program"
         : signal == SIGHUP ? "SIGHUP to the program"
                            : "SIGTERM to the program");
    if (m_disk.isFull())
        kind("an ending on a full disk");
    const std::optional<int> status = m_child->endBy(signal);
    if (!status)
        fail(QStringLiteral("the program did not end on %1").arg(QLatin1String(name)));
    else if (*status != 0 && !endsOnASlowDisk())
        fail(QStringLiteral("the program ended on %1 with status %2").arg(QLatin1String(name)).arg(*status));
}

// As the window quits: Quit asks first while the data folder holds changes back; a signal (a
// logout) during that question, or while the storage's answer to it is pending, ends the program.
void InterferenceRun::endWindow() {
    using WindowQuit = EndingPlan::WindowQuit;
    if (m_disk.isFull())
        kind("an ending on a full disk");
    if (m_endingPlan.windowQuit == WindowQuit::plain) {
        note(QStringLiteral("quit"));
        // As quitting does: the edits typed are written, then the program's own end.
        if (await(m_state->writePendingEdits(), QStringLiteral("the writing of the edits at the quit"))) {
            if (const int status = m_shown->end(0, 3000); status != 0 && !endsOnASlowDisk())
                fail(QStringLiteral("the quit ended with status %1").arg(status));
        }
        stopApplication();
        return;
    }
    const bool whileAsking = m_endingPlan.windowQuit == WindowQuit::signalWhileAsking;
    note(whileAsking ? QStringLiteral("quit from the window, SIGTERM while it asks")
                     : QStringLiteral("quit from the window, SIGTERM while its storage answer is pending"));
    kind("a signal during the window's quit");
    bool ended = false;
    {
        QuitGuard guard(*m_state, [&ended] { ended = true; });
        guard.requestQuit();
        // A question comes only while the data folder holds changes back.
        if (whileAsking && !spinUntil([&] { return guard.asking() || ended; }, 5000))
            tell(QStringLiteral("the quit neither asked nor ended"));
        if (!ended) {
            // As QuitSignals hands it on.
            guard.quitWithoutAsking();
            if (!spinUntil([&] { return ended; }, 5000))
                failAtEnd(guard.asking()
                              ? QStringLiteral("a signal during the window's quit was dropped: "
                                               "the quit asks and the program stays open")
                              : QStringLiteral("a signal during the window's quit did not end it"));
        }
    }
    if (const int status = m_shown->end(0, 3000); status != 0 && !endsOnASlowDisk())
        fail(QStringLiteral("the quit ended with status %1").arg(status));
    stopApplication();
}

// Started again while the disk is still full, a change made and kept, and ended again: what the
// first end kept and what this one holds are both kept for the start with room.
void InterferenceRun::restartWhileFull() {
    note(QStringLiteral("restart on a full disk"));
    kind("a restart while the disk is still full");
    startApplication();
    if (!m_failures.isEmpty())
        return;
    const QString label = nextLabel("full restart");
    note(QStringLiteral("command start ") + label);
    const std::size_t subject = m_subjects.size();
    m_subjects.push_back({label, std::nullopt, {}, {}, {}});
    launcher::CommandRequest request;
    request.kind = launcher::CommandRequest::Kind::startTimer;
    request.comment = label.toStdString();
    const IntentClient::Outcome outcome = send(request, false);
    if (succeeded(outcome) || keptForLater(outcome))
        m_subjects[subject].expected = {true, true, label};
    if (m_child) {
        endChild(m_endingPlan.signal);
    } else {
        note(QStringLiteral("quit"));
        if (await(m_state->writePendingEdits(), QStringLiteral("the writing of the edits at the quit"))) {
            if (const int status = m_shown->end(0, 3000); status != 0)
                fail(QStringLiteral("the quit ended with status %1").arg(status));
        }
        stopApplication();
    }
}

void InterferenceRun::restartAndCheck() {
    if (m_disk.isFull()) {
        note(QStringLiteral("room made"));
        m_disk.makeRoom();
    }
    note(QStringLiteral("restart"));
    startApplication();
    if (!m_failures.isEmpty())
        return;
    // What the last run kept beside the data folder is merged into it at the start.
    if (!holdsWithin(6000))
        fail(QStringLiteral("after the restart: ") + violations().join(QStringLiteral(", ")));
    // Every timer still running stops.
    if (m_child) {
        launcher::CommandRequest stopAll;
        stopAll.kind = launcher::CommandRequest::Kind::stopTimer;
        const IntentClient::Outcome outcome = m_child->send(stopAll);
        if (!succeeded(outcome))
            fail(QStringLiteral("the running timers did not stop: ") +
                 QString::fromStdString(outcome.reply.text));
        const std::optional<int> status = m_child->endBy(SIGTERM);
        if (status != 0)
            fail(QStringLiteral("the program did not end well on SIGTERM after the restart"));
    } else {
        spinUntil([&] { return !m_state->isLoading(); }, 5000);
        const QList<TimeRecord> running = m_state->runningTimers();
        for (const TimeRecord& record : running) {
            const std::optional<Ended<std::optional<QString>>> stopped =
                await(m_state->stopTimer(record), QStringLiteral("a stop after the restart"));
            if (!stopped)
                return;
            if (!stopped->value || *stopped->value)
                fail(QStringLiteral("a running timer did not stop: ") +
                     (stopped->value ? stopped->value->value_or(QString())
                                     : stopped->error.value_or(QString())));
        }
        if (!await(m_state->writePendingEdits(),
                   QStringLiteral("the writing of the edits after the restart")))
            return;
        m_shown->end(0, 3000);
        stopApplication();
    }
    for (const auto& [id, record] : FolderOnDisk::read(m_folder).records) {
        if (record.isRunning())
            fail(QStringLiteral("'%1' still runs on disk after its stop").arg(record.comment().value_or("")));
    }
    // What the runs that ended kept beside the data folder goes once the folder holds it. A store
    // still alive in this process (its work outlived an end on a slow disk, which in the real
    // program ends with it) keeps its own until it ends.
    QDirIterator kept(m_dataHome, {QStringLiteral("*.automerge")}, QDir::Files, QDirIterator::Subdirectories);
    while (kept.hasNext()) {
        const QString file = kept.next();
        QString run = QFileInfo(file).absolutePath();
        while (!QFileInfo(run).fileName().startsWith(QStringLiteral("run-")) &&
               run.size() > m_dataHome.size())
            run = QFileInfo(run).absolutePath();
        const int owner =
            ::open(QFile::encodeName(run + QStringLiteral("/.owner")).constData(), O_RDONLY | O_CLOEXEC);
        const bool alive = owner >= 0 && ::flock(owner, LOCK_EX | LOCK_NB) != 0;
        if (owner >= 0)
            ::close(owner);
        if (!alive) {
            fail(QStringLiteral("%1 is still kept beside the data folder").arg(file));
            break;
        }
    }
    checkSetAsideTagsMerged();
}

// A tags file set aside because it did not read, and that reads now (it was being written, or
// renamed into place a moment late), holds another machine's tags: they must have been merged.
void InterferenceRun::checkSetAsideTagsMerged() {
    const QStringList asides =
        QDir(m_folder).entryList({QStringLiteral("tags.automerge.unreadable-*")}, QDir::Files);
    for (const QString& aside : asides) {
        kind("a tags file set aside");
        const QStringList missing = FolderOnDisk::tagsNotMergedFrom(m_folder, QDir(m_folder).filePath(aside));
        if (!missing.isEmpty())
            fail(QStringLiteral("%1 reads, and its tags %2 were never merged")
                     .arg(aside, missing.join(QStringLiteral(", "))));
    }
}

bool InterferenceRun::holdsWithin(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!violations().isEmpty()) {
        if (deadline.hasExpired())
            return false;
        // Each look reads the whole folder: a busy loop of them would cost more than the program
        // under test.
        restFor(50);
    }
    return true;
}

QStringList InterferenceRun::violations() const {
    const FolderOnDisk disk = FolderOnDisk::read(m_folder);
    QStringList found;
    for (const Subject& subject : m_subjects) {
        ExpectedRecord expected = subject.expected;
        if (!subject.arrivedIn.isEmpty() && !expected.exists && !QFileInfo::exists(subject.arrivedIn))
            expected.exists = true;
        std::optional<TimeRecord> onDisk;
        if (subject.id) {
            if (const auto it = disk.records.find(*subject.id); it != disk.records.end())
                onDisk = it->second;
        } else {
            onDisk = disk.recordWithComment(subject.label);
        }
        const QString& name = subject.label;
        if (expected.exists == true && !onDisk) {
            found.append(QStringLiteral("'%1' is lost").arg(name));
            continue;
        }
        if (expected.exists == false && onDisk)
            found.append(QStringLiteral("'%1' came back").arg(name));
        if (!onDisk || expected.exists != true)
            continue;
        if (expected.running && *expected.running != onDisk->isRunning())
            found.append(QStringLiteral("'%1' is %2").arg(name, onDisk->isRunning() ? "running" : "stopped"));
        if (expected.comment && onDisk->comment() != expected.comment)
            found.append(QStringLiteral("'%1' reads '%2'").arg(name, onDisk->comment().value_or("")));
        if (subject.newTag) {
            const TagSubject& tag = m_tagSubjects[*subject.newTag];
            const auto tagOnDisk = onDisk->tagId() ? disk.tags.find(*onDisk->tagId()) : disk.tags.end();
            if (tagOnDisk == disk.tags.end())
                found.append(QStringLiteral("'%1' lost its tag '%2'").arg(name, tag.label));
            else if (tag.id ? tagOnDisk->first != *tag.id : tagOnDisk->second.name() != tag.expected.name)
                found.append(QStringLiteral("'%1' has tag '%2'").arg(name, tagOnDisk->second.name()));
        }
    }
    for (const TagSubject& tag : m_tagSubjects) {
        ExpectedTag expected = tag.expected;
        if (!tag.arrivedIn.isEmpty() && !expected.exists && !QFileInfo::exists(tag.arrivedIn))
            expected.exists = true;
        std::optional<Tag> onDisk;
        for (const auto& [id, each] : disk.tags) {
            if (tag.id ? id == *tag.id : each.name() == tag.label)
                onDisk = each;
        }
        const QString name = expected.name.value_or(tag.label);
        if (expected.exists == true && !onDisk)
            found.append(QStringLiteral("tag '%1' is lost").arg(name));
        else if (expected.exists == false && onDisk)
            found.append(QStringLiteral("tag '%1' came back").arg(name));
        else if (expected.exists == true && expected.name && onDisk->name() != *expected.name)
            found.append(QStringLiteral("tag '%1' reads '%2'").arg(name, onDisk->name()));
        else if (expected.exists == true && expected.archived && onDisk->isArchived() != *expected.archived)
            found.append(QStringLiteral("tag '%1' is %2")
                             .arg(name, onDisk->isArchived() ? "archived" : "not archived"));
    }
    return found;
}

void InterferenceRun::spinFor(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (m_state)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            QThread::msleep(1);
    }
}

void InterferenceRun::restFor(int ms) {
    if (!m_state) {
        QThread::msleep(ulong(std::max(ms, 0)));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void InterferenceRun::note(const QString& step) {
    m_steps.append(step);
    if (qEnvironmentVariableIsSet("QUORVA_INTERFERENCE_TRACE"))
        std::fprintf(stderr, "step: %s\n", qUtf8Printable(step));
}

void InterferenceRun::tell(const QString& outcome) {
    m_outcomes.append(QStringLiteral("%1: %2").arg(m_steps.size()).arg(outcome));
    if (qEnvironmentVariableIsSet("QUORVA_INTERFERENCE_TRACE"))
        std::fprintf(stderr, "  -> %s\n", qUtf8Printable(outcome));
}

} // namespace quorva::test

#include "../HostedStateSupport.h"
#include "support/Files.h"

#include "shared/storage/ConflictResolutionService.h"
#include "shared/storage/DataFolderLayout.h"
#include "shared/utilities/UuidText.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>

// The running application's changes (from its windows and from commands on its socket) interleaved
// with what sync tools, backups and users do to its files, and a disk that fills up, at random
// moments chosen by a seed; then the application ends one of its ways and starts again. However they meet,
// every change the application confirmed is on disk and every running timer still stops.
//
//   QUORVA_INTERFERENCE_SEEDS=N         run just N seeds from the first on
//   QUORVA_INTERFERENCE_FIRST_SEED=S    the first of them (default 1)
//   QUORVA_INTERFERENCE_TRACE=1         print each step as it is taken, among the log lines
//   QUORVA_INTERFERENCE_DISK_FILLS=0    never fill the disk (as the kept seeds run)
//
// The data folder lies on a small file system of its own where the tests may mount one (as root),
// so that the disk can fill; elsewhere that action is left out.
//
// Without them, the kept seeds and the first dozen run. A failing seed
// prints itself and the steps it took; add it to keptSeeds once mended.

namespace quorva {
namespace {

using namespace test;

// Seeds that once found a fault, run every time as they were found, without a disk that fills: a
// folder moved away under a command or a poll, a deletion not yet noticed when timers were stopped,
// an undone deletion of a copy shown stale, a file deleted or replaced right after a write, a write
// that failed while the folder was away followed by an older copy (36, 3798, 5093), a tags file
// read half written (10098), and a tags write-back left to the next minute's poll (15497).
const std::vector<unsigned> keptSeeds{13, 14, 21, 32, 36, 39, 41, 55, 85, 3798, 5093, 10098, 15497};
// The same with a disk that fills: a change kept for want of room written only a minute after the
// room came back (31877), and the undo of a deletion kept so writing back a stale copy (34358).
const std::vector<unsigned> keptFullDiskSeeds{31877, 34358};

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
};

enum class Ending { quit, killedAfterWriteBack };

// What the store says of a change it had no room for: kept, and written once there is room.
bool keptForLater(const std::optional<QString>& error) {
    return error && error->contains(QStringLiteral("Not saved yet"));
}

// A small file system of its own at the path, for as long as it lives, where mounting is allowed.
class SmallDisk {
public:
    explicit SmallDisk(const QString& path) : m_path(QFile::encodeName(path)) {
        QDir().mkpath(path);
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=16m") == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    bool isFull() const { return m_full; }

    // Takes whatever room is left.
    void fill() {
        const int fd = ::open((m_path + "/filler").constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return;
        const QByteArray chunk(1 << 16, 'x');
        for (qsizetype size = chunk.size(); size > 0; size /= 2) {
            while (::write(fd, chunk.constData(), size_t(size)) == ssize_t(size)) {
            }
        }
        ::close(fd);
        m_full = true;
    }
    void makeRoom() {
        ::unlink((m_path + "/filler").constData());
        m_full = false;
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_full = false;
};

int environmentNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// One run: a fresh data folder and application, the steps a seed picks, the ending, the restart and
// the checks. Failures are collected as text, so that the seed and its steps go with them.
class InterferenceRun {
public:
    InterferenceRun(unsigned seed, bool diskFills)
        : m_seed(seed), m_diskFills(diskFills), m_random(seed), m_diskRandom(seed) {}

    // Empty when the run held; else what went wrong, after the steps taken.
    QString run() {
        QDir().mkpath(m_folder);
        m_location.folder = m_folder;
        seedFolder();
        startApplication();
        const int steps = 12 + int(m_random() % 12);
        for (int step = 0; step < steps && m_failures.isEmpty(); ++step)
            takeStep();
        if (m_failures.isEmpty())
            end(m_random() % 2 ? Ending::quit : Ending::killedAfterWriteBack);
        if (m_failures.isEmpty())
            restartAndCheck();
        stopApplication();
        if (m_failures.isEmpty())
            return {};
        return QStringLiteral("seed %1 failed: %2\n  steps: %3")
            .arg(m_seed)
            .arg(m_failures.join(QStringLiteral("; ")), m_steps.join(QStringLiteral(", ")));
    }

private:
    // --- the application -------------------------------------------------------------------------

    void startApplication() {
        AppStateEnvironment env;
        env.notifications = &m_notifications;
        env.appGroupSettings = m_appGroup;
        env.timeZone = QTimeZone::utc();
        m_state = std::make_unique<AppState>(m_location, env);
        WidgetIntentService::setLiveFactory(
            WidgetIntentService::throughGraph([s = m_state.get()] { return s->sharedServices(); },
                                              m_notifications, [this] { return m_appGroup; }));
        WidgetIntentService::setPendingEditsWriter([s = m_state.get()] { return s->writePendingEdits(); });
        WidgetIntentHost::setShared(std::make_shared<WidgetIntentService::Host>());
        m_host = std::make_unique<IntentHostThread>(socketName());
        if (!m_host->listen())
            fail(QStringLiteral("the host did not listen"));
        finish(m_state->loadData());
    }

    void stopApplication() {
        m_host.reset();
        WidgetIntentService::setLiveFactory({});
        WidgetIntentService::setPendingEditsWriter({});
        WidgetIntentHost::setShared({});
        if (m_state)
            spinUntil([&] { return !m_state->isLoading(); }, 5000);
        m_state.reset();
    }

    QString socketName() const { return m_root.filePath(QStringLiteral("s")); }
    DataFolderLayout layout() const { return DataFolderLayout(m_folder); }
    YearMonth month() const {
        return DataFolderLayout::monthOf(QDateTime::currentDateTimeUtc(), QTimeZone::utc());
    }
    QString monthFile() const { return layout().recordDocumentPath(month().year, month().month); }
    QString tagsFile() const { return layout().tagsDocumentPath(); }

    void seedFolder() {
        HybridStorageService seed(m_folder, QTimeZone::utc());
        const Tag work(QUuid::createUuid(), QStringLiteral("Work"), QStringLiteral("#336699"),
                       QDateTime::currentDateTimeUtc(), false);
        seed.saveTags({work});
        m_tags[work.id()] = {true, work.name()};
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 3; ++i) {
            const TimeRecord record(QUuid::createUuid(), now.addSecs(-60 + 10 * i), now.addSecs(-55 + 10 * i),
                                    work.id(), QStringLiteral("seeded %1").arg(i), {}, {});
            seed.saveRecord(record);
            m_records[record.id()] = {true, false, record.comment()};
        }
        const TimeRecord running(QUuid::createUuid(), now.addSecs(-10), std::nullopt, std::nullopt,
                                 QStringLiteral("seeded running"), {}, {});
        seed.saveRecord(running);
        m_records[running.id()] = {true, true, running.comment()};
        takeSnapshot();
    }

    // --- steps -------------------------------------------------------------------------------------

    void takeStep() {
        // Now and then the application's change and an outside action meet: the action lands while
        // the change is queued or being written.
        const bool together = m_random() % 3 == 0;
        switch (m_random() % 10) {
        case 0:
        case 1:
            windowStart(together);
            break;
        case 2:
            windowStop(together);
            break;
        case 3:
            windowEdit(together);
            break;
        case 4:
            windowDeleteAndMaybeUndo(together);
            break;
        case 5:
            tagChange(together);
            break;
        case 6:
        case 7:
            commandStartOrStop(together);
            break;
        default:
            outsideAction();
            break;
        }
        if (m_disk.isFull() && --m_fullFor <= 0) {
            note(QStringLiteral("room made"));
            m_disk.makeRoom();
        }
        if (m_random() % 4 == 0)
            takeSnapshot();
        // Sometimes the next step comes at once, sometimes after the window has caught up.
        if (m_random() % 2)
            spinFor(int(m_random() % 40));
    }

    void maybeTogether(bool together) {
        if (together)
            outsideAction();
    }

    static QString nameOf(const TimeRecord& record) {
        return QLatin1Char('\'') + record.comment().value_or("") + QLatin1Char('\'');
    }

    QString nextComment(const char* origin) { return QStringLiteral("%1 %2").arg(origin).arg(++m_counter); }

    std::optional<TimeRecord> shownRecord(const std::function<bool(const TimeRecord&)>& pick) {
        QList<TimeRecord> shown = m_state->runningTimers();
        for (const TimeRecord& record : m_state->todayRecords()) {
            if (!idsOf(shown).contains(record.id()))
                shown.append(record);
        }
        QList<TimeRecord> candidates;
        for (const TimeRecord& record : std::as_const(shown)) {
            if (m_records.count(record.id()) && pick(record))
                candidates.append(record);
        }
        if (candidates.isEmpty())
            return std::nullopt;
        return candidates.at(qsizetype(m_random() % candidates.size()));
    }

    void windowStart(bool together) {
        const QString comment = nextComment("window");
        note(QStringLiteral("window start ") + comment);
        QCoro::Task<> started = m_state->startTimerWithTagName(QString(), comment);
        maybeTogether(together);
        const Ended<void> ended = finish(std::move(started));
        if (keptForLater(ended.error))
            m_keptStarts.append(comment);
        else
            noteStart(comment, ended.succeeded);
    }

    void windowStop(bool together) {
        const std::optional<TimeRecord> record =
            shownRecord([](const TimeRecord& r) { return r.isRunning(); });
        if (!record)
            return windowStart(together);
        note(QStringLiteral("window stop ") + nameOf(*record));
        QCoro::Task<std::optional<QString>> stopping = m_state->stopTimer(*record);
        maybeTogether(together);
        const Ended<std::optional<QString>> ended = finish(std::move(stopping));
        const bool confirmed = ended.value && (!*ended.value || keptForLater(*ended.value));
        m_records[record->id()].running = confirmed ? std::optional<bool>(false) : std::nullopt;
    }

    void windowEdit(bool together) {
        const std::optional<TimeRecord> record = shownRecord([](const TimeRecord&) { return true; });
        if (!record)
            return windowStart(together);
        TimeRecord edited = *record;
        edited.setComment(nextComment("edited"));
        note(QStringLiteral("window edit ") + nameOf(*record));
        bool written = false;
        // As the views save: a running timer's field by its autosave, which gives way to a stop
        // under way, a stopped record from its editor.
        if (record->isRunning()) {
            QCoro::Task<bool> saving = m_state->autoSaveRunningTimer(edited);
            maybeTogether(together);
            const Ended<bool> ended = finish(std::move(saving));
            written = ended.value.value_or(false);
        } else {
            QCoro::Task<> update = m_state->updateRecordThrowing(edited);
            maybeTogether(together);
            const Ended<void> ended = finish(std::move(update));
            written = ended.succeeded || keptForLater(ended.error);
        }
        m_records[record->id()].comment = written ? edited.comment() : std::nullopt;
    }

    void windowDeleteAndMaybeUndo(bool together) {
        const std::optional<TimeRecord> record = shownRecord([](const TimeRecord&) { return true; });
        if (!record)
            return windowStart(together);
        note(QStringLiteral("window delete ") + nameOf(*record));
        QCoro::Task<std::optional<QString>> deleting = m_state->softDeleteRecord(*record);
        maybeTogether(together);
        const Ended<std::optional<QString>> ended = finish(std::move(deleting));
        ExpectedRecord& expected = m_records[record->id()];
        if (!ended.value || (*ended.value && !keptForLater(*ended.value))) {
            expected.exists.reset();
            return;
        }
        expected.exists = false;
        if (m_random() % 2 == 0)
            return;
        std::optional<PendingDeletion> pending;
        for (const PendingDeletion& deletion : m_state->pendingDeletions()) {
            if (deletion.record.id() == record->id())
                pending = deletion;
        }
        if (!pending)
            return;
        note(QStringLiteral("undo"));
        QCoro::Task<> undoing = m_state->undoDelete(*pending);
        maybeTogether(m_random() % 3 == 0);
        finish(std::move(undoing));
        const bool stillPending =
            std::any_of(m_state->pendingDeletions().begin(), m_state->pendingDeletions().end(),
                        [&](const PendingDeletion& d) { return d.id == pending->id; });
        expected.exists = stillPending ? std::optional<bool>(false) : std::optional<bool>(true);
    }

    void tagChange(bool together) {
        QList<Tag> known;
        for (const Tag& tag : m_state->tags()) {
            if (m_tags.count(tag.id()))
                known.append(tag);
        }
        const unsigned choice = m_random() % 3;
        if (choice == 0 || known.isEmpty()) {
            const QString name = nextComment("tag");
            note(QStringLiteral("tag create"));
            QCoro::Task<std::optional<Tag>> creating = m_state->createTag(name);
            maybeTogether(together);
            const Ended<std::optional<Tag>> ended = finish(std::move(creating));
            if (ended.value && *ended.value)
                m_tags[(*ended.value)->id()] = {true, name};
            return;
        }
        const Tag tag = known.at(qsizetype(m_random() % known.size()));
        if (choice == 1) {
            const QString name = nextComment("renamed");
            note(QStringLiteral("tag rename"));
            QCoro::Task<std::optional<QString>> renaming = m_state->renameTag(tag, name);
            maybeTogether(together);
            const Ended<std::optional<QString>> ended = finish(std::move(renaming));
            const bool confirmed = ended.value && (!*ended.value || keptForLater(*ended.value));
            m_tags[tag.id()].name = confirmed ? std::optional<QString>(name) : std::nullopt;
            return;
        }
        // Only a tag no record uses is deleted here: what deleting a used one does to its records is
        // the tag tests' concern.
        if (tagInUse(tag.id()))
            return;
        note(QStringLiteral("tag delete"));
        QCoro::Task<std::optional<QString>> deleting = m_state->deleteTag(tag);
        maybeTogether(together);
        const Ended<std::optional<QString>> ended = finish(std::move(deleting));
        const bool confirmed = ended.value && (!*ended.value || keptForLater(*ended.value));
        m_tags[tag.id()].exists = confirmed ? std::optional<bool>(false) : std::nullopt;
    }

    bool tagInUse(const QUuid& id) {
        for (const TimeRecord& record : all()) {
            if (record.tagId() == id)
                return true;
        }
        return false;
    }

    void commandStartOrStop(bool together) {
        launcher::CommandRequest request;
        QString comment;
        const std::optional<TimeRecord> runningOne =
            shownRecord([](const TimeRecord& r) { return r.isRunning(); });
        const unsigned choice = m_random() % 4;
        if (choice <= 1 || !runningOne) {
            comment = nextComment("command");
            request.kind = launcher::CommandRequest::Kind::startTimer;
            request.comment = comment.toStdString();
            note(QStringLiteral("command start ") + comment);
        } else if (choice == 2) {
            request.kind = launcher::CommandRequest::Kind::stopTimerFromWidget;
            request.timerId = UuidText::format(runningOne->id()).toStdString();
            note(QStringLiteral("command stop one ") + nameOf(*runningOne));
        } else {
            request.kind = launcher::CommandRequest::Kind::stopTimer;
            note(QStringLiteral("command stop all"));
        }
        std::future<IntentClient::Outcome> sent =
            std::async(std::launch::async,
                       [request, name = socketName()] { return IntentClient::send(request, name, 20000); });
        maybeTogether(together);
        spinUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        const IntentClient::Outcome outcome = sent.get();
        const bool confirmed =
            outcome.kind == IntentClient::Outcome::Kind::answered && outcome.reply.succeeded;
        switch (request.kind) {
        case launcher::CommandRequest::Kind::startTimer:
            noteStart(comment, confirmed);
            break;
        case launcher::CommandRequest::Kind::stopTimerFromWidget:
            m_records[runningOne->id()].running = confirmed ? std::optional<bool>(false) : std::nullopt;
            break;
        default:
            for (auto& [id, expected] : m_records) {
                if (expected.exists == true)
                    expected.running = confirmed ? std::optional<bool>(false) : std::nullopt;
                else if (!expected.exists)
                    expected.running.reset();
            }
            break;
        }
    }

    // A start is known by its comment, which no other change gives: the window shows it once it has
    // caught up with the change, and the files hold it once they are written back.
    void noteStart(const QString& comment, bool confirmed) {
        std::optional<QUuid> id;
        const auto find = [&] {
            for (const QList<TimeRecord>& records : {m_state->runningTimers(), all()}) {
                for (const TimeRecord& record : records) {
                    if (record.comment() == comment)
                        id = record.id();
                }
            }
            return id.has_value();
        };
        spinUntil(find, confirmed ? 3000 : 200);
        if (id)
            m_records[*id] = confirmed ? ExpectedRecord{true, true, comment} : ExpectedRecord{};
        else if (confirmed)
            fail(QStringLiteral("the confirmed start '%1' is nowhere").arg(comment));
    }

    // --- outside actions ----------------------------------------------------------------------------

    void takeSnapshot() {
        for (const QString& path : {monthFile(), tagsFile()}) {
            if (QFileInfo(path).isFile())
                m_snapshots[path].append(readFile(path));
        }
    }

    std::optional<QByteArray> olderCopyOf(const QString& path) {
        const QList<QByteArray>& copies = m_snapshots[path];
        if (copies.isEmpty())
            return std::nullopt;
        return copies.at(qsizetype(m_random() % copies.size()));
    }

    static void replaceByRename(const QString& path, const QByteArray& bytes) {
        const QString beside = path + QStringLiteral(".incoming");
        writeFile(beside, bytes);
        std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData());
    }

    static void overwriteInPlace(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    void outsideAction() {
        const bool tags = m_random() % 4 == 0;
        const QString path = tags ? tagsFile() : monthFile();
        const QString which = tags ? QStringLiteral("tags") : QStringLiteral("month");
        unsigned action = m_random() % 9;
        // The tags have no recovery copy: a tags file left broken is the user's to mend, and the
        // application refuses to write over it meanwhile. A copy written on a full disk is cut short.
        if (tags && (action == 4 || action == 5 || (m_disk.isFull() && action >= 1 && action <= 3)))
            action = 0;
        switch (action) {
        case 0:
            note(which + QStringLiteral(" deleted"));
            QFile::remove(path);
            break;
        case 1:
            if (const std::optional<QByteArray> older = olderCopyOf(path)) {
                note(which + QStringLiteral(" older copy moved in"));
                replaceByRename(path, *older);
            }
            break;
        case 2:
            if (const std::optional<QByteArray> older = olderCopyOf(path)) {
                note(which + QStringLiteral(" older copy copied in"));
                overwriteInPlace(path, *older);
            }
            break;
        case 3:
            if (const std::optional<QByteArray> older = olderCopyOf(path)) {
                note(which + QStringLiteral(" written in halves"));
                QFile file(path);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    file.write(older->left(older->size() / 2));
                    file.flush();
                    spinFor(int(m_random() % 30));
                    file.write(older->mid(older->size() / 2));
                }
            }
            break;
        case 4: {
            note(which + QStringLiteral(" garbage"));
            QByteArray garbage(64 + int(m_random() % 512), '\0');
            for (char& byte : garbage)
                byte = char(m_random());
            replaceByRename(path, garbage);
            break;
        }
        case 5:
            note(which + QStringLiteral(" zero bytes"));
            overwriteInPlace(path, {});
            break;
        case 6:
            if (const std::optional<QByteArray> older = olderCopyOf(path)) {
                const QFileInfo info(path);
                const char* const marks[] = {" (conflicted copy 2026-12-15)", " [conflicted]",
                                             "_conflict-20261215-101010", " (Conflict 2026-12-15)"};
                const QString copy = info.path() + QLatin1Char('/') + info.completeBaseName() +
                                     QLatin1String(marks[m_random() % 4]) + QStringLiteral(".automerge");
                if (!ConflictResolutionService::isConflictCopyName(QFileInfo(copy).fileName()))
                    fail(QStringLiteral("%1 is not taken for a conflict copy").arg(copy));
                note(which + QStringLiteral(" conflict copy"));
                writeFile(copy, *older);
            }
            break;
        case 7: {
            note(QStringLiteral("folder moved away and back"));
            const QString away = m_folder + QStringLiteral(".away");
            if (QDir().rename(m_folder, away)) {
                spinFor(int(m_random() % 60));
                QDir().rename(away, m_folder);
            }
            break;
        }
        default:
            // Half the quiet moments fill the disk, for the next few steps. Drawn from a stream of
            // their own, so that the steps a seed took before the disk could fill stay as they were.
            if (m_diskFills && m_disk.isMounted() && !m_disk.isFull() && m_diskRandom() % 2 == 0) {
                note(QStringLiteral("disk full"));
                m_disk.fill();
                m_fullFor = 1 + int(m_diskRandom() % 4);
                break;
            }
            note(QStringLiteral("quiet"));
            break;
        }
    }

    // --- ending and checks ------------------------------------------------------------------------

    void end(Ending ending) {
        // A change kept for want of room is written once there is room, by the retry that comes due
        // or as the application quits.
        if (m_disk.isFull()) {
            note(QStringLiteral("room made"));
            m_disk.makeRoom();
        }
        if (ending == Ending::quit) {
            note(QStringLiteral("quit"));
            // As quitting does: the writes typed are written, then the queue runs out and every
            // document ahead of its file is written.
            finish(m_state->writePendingEdits());
            m_state->storage()->executor()->abandonWaitingReads();
            m_state->finishStorageWork().waitForFinished();
        } else {
            note(QStringLiteral("killed after write-back"));
            // Given the time its write-back takes, the files hold what the application confirmed
            // without any further step of it. A folder moved away and back is watched again from the
            // next poll on (five seconds), so that may take two of them on a busy machine.
            if (!spinUntil([&] { return violations(all(), tagsOnDisk()).isEmpty(); }, 12000))
                fail(QStringLiteral("not written back in time: ") +
                     violations(all(), tagsOnDisk()).join(", "));
        }
        stopApplication();
        if (const QStringList found = violations(all(), tagsOnDisk()); !found.isEmpty())
            fail(QStringLiteral("after the end: ") + found.join(QStringLiteral(", ")));
    }

    void restartAndCheck() {
        note(QStringLiteral("restart"));
        startApplication();
        spinUntil([&] { return !m_state->isLoading(); }, 5000);
        if (const QStringList found = violations(all(), tagsOnDisk()); !found.isEmpty())
            fail(QStringLiteral("after the restart: ") + found.join(QStringLiteral(", ")));
        // Every timer still running stops from the window.
        const QList<TimeRecord> running = m_state->runningTimers();
        for (const TimeRecord& record : running) {
            const Ended<std::optional<QString>> stopped = finish(m_state->stopTimer(record));
            if (!stopped.value || *stopped.value)
                fail(QStringLiteral("a running timer did not stop: ") + stopped.value->value_or("?"));
        }
        finish(m_state->writePendingEdits());
        m_state->finishStorageWork().waitForFinished();
        for (const TimeRecord& record : all()) {
            if (record.isRunning())
                fail(QStringLiteral("'%1' still runs on disk after its stop")
                         .arg(record.comment().value_or("")));
        }
    }

    QList<Tag> tagsOnDisk() {
        try {
            return std::make_shared<HybridStorageService>(m_folder)->loadTags();
        } catch (const std::exception&) {
            return {};
        }
    }

    QList<TimeRecord> all() {
        try {
            return std::make_shared<HybridStorageService>(m_folder)->loadAllRecords();
        } catch (const std::exception&) {
            return {};
        }
    }

    QStringList violations(const QList<TimeRecord>& records, const QList<Tag>& tags) const {
        QStringList found;
        std::map<QUuid, TimeRecord> stored;
        for (const TimeRecord& record : records)
            stored.emplace(record.id(), record);
        for (const auto& [id, expected] : m_records) {
            const auto onDisk = stored.find(id);
            const QString name = expected.comment.value_or(id.toString(QUuid::WithoutBraces).left(8));
            if (expected.exists == true && onDisk == stored.end()) {
                found.append(QStringLiteral("'%1' is lost").arg(name));
                continue;
            }
            if (expected.exists == false && onDisk != stored.end())
                found.append(QStringLiteral("'%1' came back").arg(name));
            if (onDisk == stored.end() || expected.exists != true)
                continue;
            const TimeRecord& record = onDisk->second;
            if (expected.running && *expected.running != record.isRunning())
                found.append(
                    QStringLiteral("'%1' is %2").arg(name, record.isRunning() ? "running" : "stopped"));
            if (expected.comment && record.comment() != expected.comment)
                found.append(QStringLiteral("'%1' reads '%2'").arg(name, record.comment().value_or("")));
        }
        for (const QString& comment : m_keptStarts) {
            if (std::none_of(records.begin(), records.end(),
                             [&](const TimeRecord& record) { return record.comment() == comment; }))
                found.append(QStringLiteral("'%1', kept for want of room, is lost").arg(comment));
        }
        std::map<QUuid, Tag> storedTags;
        for (const Tag& tag : tags)
            storedTags.emplace(tag.id(), tag);
        for (const auto& [id, expected] : m_tags) {
            const auto onDisk = storedTags.find(id);
            const QString name = expected.name.value_or(QStringLiteral("a tag"));
            if (expected.exists == true && onDisk == storedTags.end())
                found.append(QStringLiteral("tag '%1' is lost").arg(name));
            else if (expected.exists == false && onDisk != storedTags.end())
                found.append(QStringLiteral("tag '%1' came back").arg(name));
            else if (expected.exists == true && expected.name && onDisk->second.name() != *expected.name)
                found.append(QStringLiteral("tag '%1' reads '%2'").arg(name, onDisk->second.name()));
        }
        return found;
    }

    static void spinFor(int ms) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void fail(const QString& what) { m_failures.append(what); }

    void note(const QString& step) {
        m_steps.append(step);
        if (std::getenv("QUORVA_INTERFERENCE_TRACE"))
            std::fprintf(stderr, "step: %s\n", qUtf8Printable(step));
    }

    unsigned m_seed;
    bool m_diskFills;
    std::mt19937 m_random;
    std::minstd_rand m_diskRandom;
    QTemporaryDir m_root;
    SmallDisk m_disk{m_root.filePath(QStringLiteral("disk"))};
    QString m_folder = m_root.filePath(QStringLiteral("disk/Quorva"));
    int m_fullFor = 0;
    // Starts the store had no room for, known by their comment: the window does not show them.
    QStringList m_keptStarts;
    NotificationCenter m_notifications;
    std::shared_ptr<QSettings> m_appGroup =
        std::make_shared<QSettings>(m_root.filePath(QStringLiteral("group.conf")), QSettings::IniFormat);
    FixedLocation m_location;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<IntentHostThread> m_host;
    std::map<QUuid, ExpectedRecord> m_records;
    std::map<QUuid, ExpectedTag> m_tags;
    std::map<QString, QList<QByteArray>> m_snapshots;
    QStringList m_steps;
    QStringList m_failures;
    int m_counter = 0;
};

TEST(Interference, TheApplicationsConfirmedChangesSurviveWhateverHappensToItsFiles) {
    // Each seed, and whether the disk may fill in its run.
    std::vector<std::pair<unsigned, bool>> seeds;
    const int first = environmentNumber("QUORVA_INTERFERENCE_FIRST_SEED", 1);
    const int count = environmentNumber("QUORVA_INTERFERENCE_SEEDS", 0);
    const bool diskFills = environmentNumber("QUORVA_INTERFERENCE_DISK_FILLS", 1) != 0;
    for (int i = 0; i < count; ++i)
        seeds.emplace_back(unsigned(first + i), diskFills);
    if (count == 0) {
        for (const unsigned seed : keptSeeds)
            seeds.emplace_back(seed, false);
        for (const unsigned seed : keptFullDiskSeeds)
            seeds.emplace_back(seed, true);
        for (unsigned seed = 1; seed <= 12; ++seed)
            seeds.emplace_back(seed, true);
    }
    int failed = 0;
    for (const auto& [seed, fills] : seeds) {
        const QString failure = InterferenceRun(seed, fills).run();
        if (!failure.isEmpty()) {
            ++failed;
            ADD_FAILURE() << failure.toStdString() << "\n  again: QUORVA_INTERFERENCE_FIRST_SEED=" << seed
                          << " QUORVA_INTERFERENCE_SEEDS=1"
                          << (fills ? "" : " QUORVA_INTERFERENCE_DISK_FILLS=0");
        }
    }
    std::printf("interference: %zu seeds, %d failed\n", seeds.size(), failed);
}

} // namespace
} // namespace quorva

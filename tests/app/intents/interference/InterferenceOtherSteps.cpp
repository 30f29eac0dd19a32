// The steps of an interference run that come from beyond the application and its socket: other
// programs on the same folder, a slow disk, another machine's files arriving the ways sync tools
// bring them, data files that stop being files, records of earlier months and the tags' archive and
// merge.

#include "InterferenceRun.h"
#include "app/state/ExternalChangeMonitor.h"

#include "shared/storage/ConflictResolutionService.h"
#include "shared/storage/StorageFiles.h"
#include "shared/utilities/UuidText.h"

#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorva::test {

namespace {

std::optional<ino_t> inodeOf(const QString& path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_ino;
}

QByteArray randomBytes(std::mt19937& random, int size) {
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

// An identifier from the seed's stream: a run's new tags and actors are the same in every run.
QUuid uuidFrom(std::mt19937& random) {
    QByteArray bytes = randomBytes(random, 16);
    bytes[6] = char((bytes[6] & 0x0f) | 0x40);
    bytes[8] = char((bytes[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

void writeInPlace(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            break;
        done += written;
    }
    ::close(fd);
}

} // namespace

// --- other programs on the folder ---------------------------------------------------------------------

QString InterferenceRun::shownFolder() const {
    switch (m_linkPlan) {
    case LinkPlan::linkThenReal:
        return m_restarted ? m_folder : m_link;
    case LinkPlan::realThenLink:
        return m_restarted ? m_link : m_folder;
    case LinkPlan::none:
        break;
    }
    return m_folder;
}

// The user's: the same data home (where kept changes go) and caches as the application; settings
// naming the folder as the application is shown it; a runtime folder with the application's
// socket, or one without any, so that the command works on the folder itself beside it.
QProcessEnvironment InterferenceRun::commandEnvironment(bool throughApplication) const {
    const QString config = m_root.filePath(QStringLiteral("command-config"));
    QSettings settings(config + QStringLiteral("/Quorva/Quorva.conf"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("storageLocationBookmark"), shownFolder());
    settings.setValue(QStringLiteral("hasSelectedStorageLocation"), true);
    settings.sync();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("home/.cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), throughApplication
                                                      ? m_root.filePath(QStringLiteral("home/runtime"))
                                                      : m_root.filePath(QStringLiteral("command-runtime")));
    env.insert(QStringLiteral("TMPDIR"), m_root.filePath(QStringLiteral("command-tmp")));
    env.insert(QStringLiteral("QUORVA_TEST_FILE_DELAY_CONTROL"), delayControl());
    return env;
}

std::unique_ptr<CommandProcess> InterferenceRun::launchCommand(const QStringList& arguments,
                                                               bool throughApplication) const {
    return std::make_unique<CommandProcess>(arguments, commandEnvironment(throughApplication));
}

bool InterferenceRun::madeBy(const CommandResult& result, const QString& what) {
    if (!result.succeeded())
        tell(QStringLiteral("%1: status %2, %3")
                 .arg(what, result.status ? QString::number(*result.status) : QStringLiteral("none"),
                      result.said()));
    if (!result.keptForLater())
        return result.succeeded();
    kind("a command's change kept for want of room");
    // A script that retries a failed command would start a second timer.
    if (result.status != 0)
        failAtEnd(QStringLiteral("a command whose change was kept exited with status %1")
                      .arg(result.status ? QString::number(*result.status) : QStringLiteral("none")));
    return true;
}

// One command, or two at once (both on a full disk, now and then), on the folder itself while the
// application runs: each program keeps what the disk refuses on its own.
void InterferenceRun::commandsWithoutTheApplication(Random& random) {
    const int count = random() % 2 == 0 ? 2 : 1;
    const bool fill = count == 2 && random() % 2 == 0;
    const int fullFor = 1 + int(random() % 3);
    struct Planned {
        QStringList arguments;
        std::optional<std::size_t> subject;
    };
    std::vector<Planned> planned;
    QStringList told;
    for (int i = 0; i < count; ++i) {
        const unsigned what = random() % 4;
        const bool newTag = random() % 4 == 0;
        if (what == 3) {
            planned.push_back({{QStringLiteral("timer"), QStringLiteral("stop-all")}, std::nullopt});
            told.append(QStringLiteral("stop all"));
            continue;
        }
        const QString comment = nextLabel("other program");
        std::optional<std::size_t> tag;
        QStringList arguments{QStringLiteral("timer"), QStringLiteral("start"), QStringLiteral("--comment"),
                              comment};
        if (newTag) {
            tag = m_tagSubjects.size();
            m_tagSubjects.push_back({nextLabel("new tag"), std::nullopt, {}, {}});
            arguments << QStringLiteral("--tag") << m_tagSubjects[*tag].label;
        }
        planned.push_back({arguments, m_subjects.size()});
        m_subjects.push_back({comment, std::nullopt, {}, tag, {}});
        told.append(QStringLiteral("start ") + comment +
                    (tag ? QStringLiteral(" with new tag ") + m_tagSubjects[*tag].label : QString()));
    }
    note((count == 2 ? QStringLiteral("two commands at once without the application: ")
                     : QStringLiteral("command without the application: ")) +
         told.join(QStringLiteral("; ")));
    kind(count == 2 ? "two commands at once beside the application" : "a command beside the application");
    if (fill && m_options.diskFills && m_disk.isMounted() && !m_disk.isFull()) {
        note(QStringLiteral("disk full"));
        m_disk.fill();
        m_fullFor = fullFor;
    }
    if (count == 2 && m_disk.isFull())
        kind("two commands at once on a full disk");
    // What the folder showed running before: a stop of all stops those, and perhaps others.
    std::set<QUuid> seenRunning;
    for (const auto& [id, record] : FolderOnDisk::read(m_folder).records) {
        if (record.isRunning())
            seenRunning.insert(id);
    }
    std::vector<std::unique_ptr<CommandProcess>> running;
    for (const Planned& each : planned)
        running.push_back(launchCommand(each.arguments, false));
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const CommandResult result = running[i]->finish();
        const Planned& each = planned[i];
        const bool made = madeBy(result, each.arguments.join(QLatin1Char(' ')));
        // Not shown by the application until it reads the folder, or takes in what the command kept.
        // A stop of all at the same moment may come after the start and stop it too.
        const bool stopAllBeside =
            std::any_of(planned.begin(), planned.end(), [](const Planned& other) { return !other.subject; });
        if (each.subject && made)
            m_subjects[*each.subject].expected = {true, stopAllBeside ? std::nullopt : std::optional(true),
                                                  m_subjects[*each.subject].label};
        if (each.subject && m_subjects[*each.subject].newTag)
            noteNewTag(*m_subjects[*each.subject].newTag, made);
        if (!each.subject)
            noteStopAll(made, &seenRunning);
    }
    // Until the application reads the folder, the commands' changes live in its files (or in what
    // they kept) alone, where a sync tool's older copy may overwrite them as it would any program's:
    // a request on its socket has it read them first.
    launcher::CommandRequest probe;
    probe.kind = launcher::CommandRequest::Kind::stopTimerFromWidget;
    probe.timerId = UuidText::format(*m_subjects.front().id).toStdString();
    send(probe, false);
    // A person edits what the window shows: once it shows what the commands stopped. A window that
    // never does is a fault of its own.
    const auto stillShownRunning = [&] {
        for (const TimeRecord& timer : m_state->runningTimers()) {
            for (const Subject& subject : m_subjects) {
                if (subject.id == timer.id() && subject.expected.running == false)
                    return true;
            }
        }
        return false;
    };
    if (!isChild() && !spinUntil([&] { return !stillShownRunning(); }, 15000))
        failAtEnd(QStringLiteral("the window still shows running a timer a command beside it stopped"));
    // Likewise the tags the commands made: until the window holds them, the tags file alone does,
    // which an older copy put there would take them from.
    QStringList madeTags;
    for (const Planned& each : planned) {
        if (each.subject && m_subjects[*each.subject].newTag &&
            m_tagSubjects[*m_subjects[*each.subject].newTag].expected.exists == true)
            madeTags.append(m_tagSubjects[*m_subjects[*each.subject].newTag].label);
    }
    const auto allShown = [&] {
        QStringList shown;
        for (const Tag& tag : m_state->tags())
            shown.append(tag.name());
        return std::all_of(madeTags.begin(), madeTags.end(),
                           [&](const QString& name) { return shown.contains(name); });
    };
    if (!isChild() && !madeTags.isEmpty() && !spinUntil(allShown, 15000))
        failAtEnd(QStringLiteral("the window never showed the tags a command beside it made"));
    // The real program's window cannot be looked at, and the request above reads no tags: it is given
    // the time of its next look at the folder.
    if (isChild() && !madeTags.isEmpty())
        restFor(int(ExternalChangeMonitor::activeInterval.count()) + 1000);
}

// --- a slow disk --------------------------------------------------------------------------------------

void InterferenceRun::setDiskDelay(int ms) {
    StorageFiles::setTestDelay(ms);
    if (ms <= 0) {
        QFile::remove(delayControl());
        return;
    }
    QFile control(delayControl());
    if (control.open(QIODevice::WriteOnly | QIODevice::Truncate))
        control.write(QByteArray::number(ms));
}

void InterferenceRun::slowDisk(Random& random) {
    const int ms = 100 + int(random() % 500);
    m_slowFor = 1 + int(random() % 3);
    note(QStringLiteral("disk slow, %1 ms a read or write").arg(ms));
    kind("a slow disk");
    setDiskDelay(ms);
}

// --- records of earlier months and the tags' commands ----------------------------------------------------

// A record of an earlier month, edited from the history: its month is not the one being written.
void InterferenceRun::editInAnEarlierMonth(Random& random, bool together) {
    std::vector<std::size_t> earlier;
    for (std::size_t i = 0; i < m_subjects.size(); ++i) {
        if (m_subjects[i].label.startsWith(QStringLiteral("earlier")))
            earlier.push_back(i);
    }
    Subject& subject = m_subjects[earlier.at(random() % earlier.size())];
    const QString comment = nextLabel("edited earlier");
    note(QStringLiteral("window edit of an earlier month's ") + subject.label);
    kind("an edit in an earlier month");
    std::optional<TimeRecord> record = shown(subject);
    if (!record && subject.id) {
        const FolderOnDisk disk = FolderOnDisk::read(m_folder);
        if (const auto it = disk.records.find(*subject.id); it != disk.records.end())
            record = it->second;
    }
    if (!record)
        return nothingDone(subject.label + QStringLiteral(" is not shown"), together);
    TimeRecord edited = *record;
    edited.setComment(comment);
    subject.expected.comment = saveEdit(edited, together) ? edited.comment() : std::nullopt;
}

// A tag archived (or taken out of the archive), or merged into another by giving it that one's name.
void InterferenceRun::tagArchiveOrMerge(Random& random, bool together) {
    const bool merge = random() % 2 == 0;
    const std::size_t sourceIndex = random() % m_tagSubjects.size();
    const std::size_t targetIndex = random() % m_tagSubjects.size();
    TagSubject& source = m_tagSubjects[sourceIndex];
    if (!merge) {
        note(QStringLiteral("tag archive ") + source.label);
        kind("a tag archived");
        const std::optional<Tag> tag = shownTag(source);
        if (!tag)
            return nothingDone(source.label + QStringLiteral(" is not shown"), together);
        const bool archive = !tag->isArchived();
        QCoro::Task<> archiving = archive ? m_state->archiveTag(*tag) : m_state->unarchiveTag(*tag);
        stepTogether(together);
        if (!await(std::move(archiving), QStringLiteral("an archive")))
            return;
        // The window shows it once the store has taken it.
        const std::optional<Tag> after = shownTag(source);
        source.expected.archived =
            after && after->isArchived() == archive ? std::optional<bool>(archive) : std::nullopt;
        return;
    }
    TagSubject& target = m_tagSubjects[targetIndex];
    note(QStringLiteral("tag merge ") + source.label + QStringLiteral(" into ") + target.label);
    kind("a tag merged");
    const std::optional<Tag> from = shownTag(source);
    const std::optional<Tag> into = shownTag(target);
    if (sourceIndex == targetIndex || !from || !into)
        return nothingDone(QStringLiteral("no two tags shown"), together);
    QCoro::Task<std::optional<QString>> merging = m_state->renameTag(*from, into->name());
    stepTogether(together);
    const std::optional<Ended<std::optional<QString>>> ended =
        await(std::move(merging), QStringLiteral("a merge"));
    const bool confirmed = ended && ended->value &&
                           (!*ended->value || (*ended->value)->contains(QStringLiteral("Not saved yet")));
    source.expected.exists = confirmed ? std::optional<bool>(false) : std::nullopt;
    for (Subject& subject : m_subjects) {
        if (subject.newTag == sourceIndex) {
            if (confirmed)
                subject.newTag = targetIndex;
            else
                subject.newTag.reset();
        }
    }
}

void InterferenceRun::otherStep(Random& random, bool together) {
    const unsigned which = random() % (m_child ? 7 : 9);
    switch (which) {
    case 0:
        commandsWithoutTheApplication(random);
        break;
    case 1:
        slowDisk(random);
        break;
    case 2:
        tagsArrivingInPlace(random);
        break;
    case 3:
        tagsArrivingInACopy(random);
        break;
    case 4:
        turnIntoFolderOrFifo(random);
        break;
    case 5:
        garbageWhileACopyIsMerged(random);
        break;
    case 6:
        if (!m_child) {
            editInAnEarlierMonth(random, together);
            break;
        }
        {
            // The timer started in an earlier month, stopped by a command.
            Subject& subject = *std::find_if(m_subjects.begin(), m_subjects.end(), [](const Subject& each) {
                return each.label == QStringLiteral("earlier running");
            });
            note(QStringLiteral("command stop one ") + subject.label);
            kind("a stop in an earlier month");
            launcher::CommandRequest request;
            request.kind = launcher::CommandRequest::Kind::stopTimerFromWidget;
            request.timerId = UuidText::format(*subject.id).toStdString();
            const IntentClient::Outcome outcome = send(request, together);
            const bool confirmed =
                outcome.kind == IntentClient::Outcome::Kind::answered &&
                (outcome.reply.succeeded ||
                 QString::fromStdString(outcome.reply.text).contains(QStringLiteral("Not saved yet")));
            subject.expected.running = confirmed ? std::optional<bool>(false) : std::nullopt;
        }
        break;
    default:
        tagArchiveOrMerge(random, together);
        break;
    }
}

// --- another machine's files ----------------------------------------------------------------------------

// The tags document as another machine holds it: the folder's first tags and one of its own.
QByteArray InterferenceRun::anotherMachinesTags(Random& random, const QString& label, QUuid& id) const {
    const QByteArray actor = randomBytes(random, 16);
    id = uuidFrom(random);
    SharedDocument tags = AutomergeDocument::load(m_firstTags);
    tags->setActor(automerge::ActorId(std::vector<std::uint8_t>(actor.begin(), actor.end())));
    const Tag tag(id, label, QStringLiteral("#aa5500"),
                  QDateTime(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc()), false);
    AutomergeTag::create(tags, automerge::ROOT, tag);
    AutomergeDocument::commitNow(*tags);
    return AutomergeDocument::save(*tags);
}

// Another machine's tags written into the tags file in place (a slow network copy, rsync --inplace),
// in two halves seconds apart: the half file is a writer mid-way, not a broken file. Wherever the
// application put it (left in place, or set aside), the finished file's tag is the application's to
// merge.
void InterferenceRun::tagsArrivingInPlace(Random& random) {
    const QString label = nextLabel("another machine's tag");
    QUuid id;
    const QByteArray bytes = anotherMachinesTags(random, label, id);
    const int pause = 1500 + int(random() % 3000);
    note(QStringLiteral("tags with %1 written in place in halves %2 ms apart").arg(label).arg(pause));
    kind("another machine's tags written in place");
    const std::size_t index = m_tagSubjects.size();
    m_tagSubjects.push_back({label, id, {}, {}});
    const QString path = tagsFile();
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return tell(QStringLiteral("the tags file cannot be written in place: nothing done"));
    struct stat ours;
    ::fstat(fd, &ours);
    const auto put = [&](const QByteArray& part) {
        qsizetype done = 0;
        while (done < part.size()) {
            const ssize_t written = ::write(fd, part.constData() + done, size_t(part.size() - done));
            if (written <= 0)
                return false;
            done += written;
        }
        return true;
    };
    bool whole = put(bytes.left(bytes.size() / 2));
    const bool inPlaceWhenHalf = inodeOf(path) == ours.st_ino;
    restFor(pause);
    whole = put(bytes.mid(bytes.size() / 2)) && whole;
    ::fsync(fd);
    ::close(fd);
    if (!whole)
        return tell(QStringLiteral("the disk took only part of it"));
    // Where the finished file is now: in place, or set aside under another name.
    QString where;
    if (inodeOf(path) == ours.st_ino)
        where = QFileInfo(path).fileName();
    for (const QString& name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden)) {
        if (where.isEmpty() && inodeOf(QDir(m_folder).filePath(name)) == ours.st_ino)
            where = name;
    }
    if (!where.isEmpty()) {
        tell(QStringLiteral("the finished file is ") + where);
        // Another machine's file is the app's to merge once it is whole, which takes it a check
        // and, for a file set aside, the wait before a file is taken for broken. Only then is the
        // tag the app's: a later writer overwriting the file before any reader saw it is not.
        if (!reachesTheWindow(id))
            failAtEnd(QStringLiteral("%1, whole in %2, never reached the window").arg(label, where));
        m_tagSubjects[index].expected = {true, label, false};
    } else if (inPlaceWhenHalf) {
        failAtEnd(QStringLiteral("another machine's tags written in place were replaced while half written, "
                                 "not set aside"));
    } else {
        tell(QStringLiteral("the tags file was replaced before the first half landed"));
    }
}

// The same tags brought as a conflict copy beside the tags file, written whole or in two parts.
void InterferenceRun::tagsArrivingInACopy(Random& random) {
    const QString label = nextLabel("another machine's tag");
    QUuid id;
    const QByteArray bytes = anotherMachinesTags(random, label, id);
    const bool inParts = random() % 2 == 0;
    const int pause = int(random() % 2000);
    const QString copy =
        m_folder + QStringLiteral("/tags (conflicted copy 2026-12-15 %1).automerge").arg(m_counter);
    if (!ConflictResolutionService::isConflictCopyName(QFileInfo(copy).fileName()))
        fail(QStringLiteral("%1 is not taken for a conflict copy").arg(copy));
    note(QStringLiteral("tags conflict copy with %1%2")
             .arg(label, inParts ? QStringLiteral(", in parts %1 ms apart").arg(pause) : QString()));
    kind("another machine's tags in a conflict copy");
    const std::size_t index = m_tagSubjects.size();
    m_tagSubjects.push_back({label, id, {}, copy});
    if (!inParts) {
        writeInPlace(copy, bytes);
    } else {
        writeInPlace(copy, bytes.left(bytes.size() / 2));
        restFor(pause);
        const int fd = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            const QByteArray rest = bytes.mid(bytes.size() / 2);
            if (::write(fd, rest.constData(), size_t(rest.size())) != ssize_t(rest.size()))
                tell(QStringLiteral("the copy's second part was cut short"));
            ::close(fd);
        } else {
            tell(QStringLiteral("the copy went before its second part"));
            return;
        }
    }
    // A full disk takes only part of the copy, or none: there is nothing whole to merge.
    QFile written(copy);
    if (!written.open(QIODevice::ReadOnly) || written.readAll() != bytes)
        return tell(QStringLiteral("the disk did not take the whole copy"));
    // Beside a tags file that is no file (a folder, a FIFO), the copy waits, left in place, for the
    // file to be one again: the tag is expected where the copy is gone.
    struct stat tagsFileInfo;
    if (::stat(QFile::encodeName(tagsFile()).constData(), &tagsFileInfo) == 0 &&
        !S_ISREG(tagsFileInfo.st_mode))
        return tell(QStringLiteral("the tags file is no file: the copy waits"));
    // Nor can the repair write the tags file on a full disk: the copy waits for room.
    if (m_disk.isFull())
        return tell(QStringLiteral("the disk is full: the copy waits"));
    // As for a file written in place: the tag is the app's once it has merged the copy, before a
    // later outside action may take the only file holding it.
    if (isChild()) {
        reachesTheWindow(id);
        return;
    }
    if (reachesTheWindow(id))
        m_tagSubjects[index].expected = {true, label, false};
    else
        failAtEnd(QStringLiteral("%1, in a conflict copy, never reached the window").arg(label));
}

bool InterferenceRun::reachesTheWindow(const QUuid& tagId) {
    // The real program's window cannot be looked at: it is given the time of a check and of the wait
    // before a file is taken for broken.
    if (isChild()) {
        restFor(5000);
        return true;
    }
    return spinUntil(
        [&] {
            const QList<Tag> tags = m_state->tags();
            return std::any_of(tags.begin(), tags.end(), [&](const Tag& tag) { return tag.id() == tagId; });
        },
        12000);
}

// Another machine's record in a conflict copy of a month; while the application merges it, the
// month is overwritten in place with garbage, and a moment later with an older copy of itself. A copy
// is merged only into a month that reads.
void InterferenceRun::garbageWhileACopyIsMerged(Random& random) {
    const bool earlier = random() % 3 == 0;
    const QString path = earlier ? earlierMonthFile() : monthFile();
    const int first = int(random() % 70);
    const QByteArray garbage = randomBytes(random, 1000 + int(random() % 1000));
    const int second = 200 + int(random() % 500);
    const unsigned olderDraw = random();
    const QByteArray actor = randomBytes(random, 16);
    const QUuid id = uuidFrom(random);
    const QString label = nextLabel("another machine's");
    note(QStringLiteral(
             "%1 conflict copy with %2, the month garbage in place %3 ms after, an older copy %4 ms "
             "later")
             .arg(earlier ? QStringLiteral("earlier month") : QStringLiteral("month"), label)
             .arg(first)
             .arg(second));
    kind("a month garbage in place while a copy is merged");
    const SharedDocument month = FolderOnDisk::load(path);
    if (!month)
        return tell(QStringLiteral("the month cannot be read: nothing done"));
    month->setActor(automerge::ActorId(std::vector<std::uint8_t>(actor.begin(), actor.end())));
    const QDateTime at = earlier ? earlierMoment() : QDateTime::currentDateTimeUtc().addSecs(-40);
    AutomergeTimeRecord::create(month, automerge::ROOT,
                                TimeRecord(id, at.addSecs(30), at.addSecs(35), std::nullopt, label, {}, {}));
    AutomergeDocument::commitNow(*month);
    const QFileInfo info(path);
    const QString copy = info.path() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral(" (conflicted copy 2026-12-04 %1).automerge").arg(m_counter);
    m_subjects.push_back({label, id, {}, {}, copy});
    writeInPlace(copy, AutomergeDocument::save(*month));
    spinFor(first);
    writeInPlace(path, garbage);
    spinFor(second);
    const QList<QByteArray>& older = m_snapshots[path];
    if (!older.isEmpty())
        writeInPlace(path, older.at(qsizetype(olderDraw % older.size())));
}

// --- data files that stop being files ----------------------------------------------------------------------

// The tags file or a month turned into a folder or a FIFO (a user's mistake, a sync tool's odd
// copy), and back: within the step, a few steps later, or only after the program's end.
void InterferenceRun::turnIntoFolderOrFifo(Random& random) {
    const unsigned which = random() % 3;
    const bool fifo = random() % 2 == 0;
    const unsigned when = random() % 3;
    const int pause = int(random() % 3000);
    const int steps = 1 + int(random() % 3);
    const bool withBytes = random() % 2 == 0;
    const QString path = which == 0 ? tagsFile() : which == 1 ? monthFile() : earlierMonthFile();
    const QString back = when == 0   ? QStringLiteral("back %1 ms later").arg(pause)
                         : when == 1 ? QStringLiteral("back after %1 steps").arg(steps)
                                     : QStringLiteral("back after the end");
    note(QStringLiteral("%1 turned into a %2, %3%4")
             .arg(QDir(m_folder).relativeFilePath(path),
                  fifo ? QStringLiteral("FIFO") : QStringLiteral("folder"), back,
                  withBytes ? QStringLiteral(" with its bytes") : QString()));
    kind(fifo ? "a data file turned into a FIFO" : "a data file turned into a folder");
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return tell(QStringLiteral("not a file already: nothing done"));
    std::optional<QByteArray> bytes;
    if (QFile file(path); withBytes && info.isFile() && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QFile::remove(path);
    if (fifo)
        ::mkfifo(QFile::encodeName(path).constData(), 0644);
    else
        QDir().mkdir(path);
    const TurnedFile turned{path, bytes, when == 0 ? m_step : when == 1 ? m_step + steps : INT_MAX};
    if (when != 0) {
        m_turned.push_back(turned);
        return;
    }
    restFor(pause);
    turnBack(turned);
}

// As a user mends it: the folder or FIFO removed, and the file's bytes put back in its place unless
// the application wrote one there meanwhile.
void InterferenceRun::turnBack(const TurnedFile& turned) {
    const QFileInfo info(turned.path);
    if (info.isDir())
        QDir(turned.path).removeRecursively();
    else if (info.exists() && !info.isFile())
        QFile::remove(turned.path);
    if (turned.bytes && !turned.bytes->isEmpty() && !QFileInfo::exists(turned.path)) {
        const QString beside = turned.path + QStringLiteral(".incoming");
        writeInPlace(beside, *turned.bytes);
        if (std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(turned.path).constData()) !=
            0)
            QFile::remove(beside);
    }
}

void InterferenceRun::turnBackDue(int step) {
    for (auto it = m_turned.begin(); it != m_turned.end();) {
        if (it->backAfter < step) {
            note(QDir(m_folder).relativeFilePath(it->path) + QStringLiteral(" back"));
            turnBack(*it);
            it = m_turned.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace quorva::test

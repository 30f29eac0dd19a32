#include "app/settings/ImportFlow.h"

#include "app/components/BackgroundWork.h"
#include "shared/reports/CSVRecordReader.h"
#include "shared/reports/HEYImportService.h"
#include "shared/reports/ImportFile.h"
#include "shared/reports/TogglImportService.h"
#include "shared/utilities/FreedMemory.h"

#include "automerge/codec/huge_pages.h"
#include "automerge/worker_threads.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRandomGenerator>

namespace quorva {

const QString ImportFlow::tagsUnreadableMessage = QStringLiteral(
    "Import is not available while tags can't be read: the imported entries would lose their categories. See "
    "Storage problems.");

namespace {

const QString cannotAccessFile = QStringLiteral("Cannot access file");
const QString notUtf8 = QStringLiteral("The file is not valid UTF-8 text");

// The whole file as text; throws ImportError with the text the red line shows.
QString readText(const QString& path) {
    if (!QFileInfo::exists(path) || !QFileInfo(path).isReadable())
        throw ImportError(cannotAccessFile);
    // Not a FIFO or device, and not so large that reading it would exhaust memory.
    QByteArray bytes;
    try {
        ImportFile::checkImportable(path);
        bytes = ImportFile::readBytes(path);
    } catch (const ImportFileError& error) {
        throw ImportError(error.message());
    }
    std::optional<QString> text = ImportFile::decodeUtf8(bytes);
    if (!text)
        throw ImportError(notUtf8);
    return *std::move(text);
}

// The longest row an importer reads, in characters, as the messages write it ("1,048,576").
QString rowLimitText() {
    return QLocale(QLocale::English).toString(qlonglong(CSVRecordReader::maximumRecordLength));
}

QString withoutFinalStop(const QString& message) {
    return message.endsWith(u'.') ? message.chopped(1) : message;
}

} // namespace

void ImportFlow::ParsedImport::makeRecords() {
    // In slices on the worker threads: each record draws a random identifier.
    constexpr qsizetype sliceLength = 4096;
    const qsizetype count = result.records.size();
    std::vector<QList<TimeRecord>> slices(size_t((count + sliceLength - 1) / sliceLength));
    std::vector<std::optional<QString>> failures(slices.size());
    automerge::runOnWorkerThreads(slices.size(), [&](size_t slice) {
        const qsizetype first = qsizetype(slice) * sliceLength;
        const qsizetype length = std::min(sliceLength, count - first);
        QList<TimeRecord>& made = slices[slice];
        made.reserve(length);
        // Random identifiers as QUuid::createUuid makes them, drawn at once for the slice: a draw
        // each is a system call each.
        std::vector<quint32> random(size_t(length) * 4);
        QRandomGenerator::system()->fillRange(random.data(), qsizetype(random.size()));
        for (qsizetype i = first; i < first + length; ++i) {
            const ParsedRecord& entry = result.records.at(i);
            const quint32* drawn = random.data() + (i - first) * 4;
            QUuid id(drawn[0], ushort(drawn[1]), ushort(drawn[1] >> 16), uchar(drawn[2]),
                     uchar(drawn[2] >> 8), uchar(drawn[2] >> 16), uchar(drawn[2] >> 24), uchar(drawn[3]),
                     uchar(drawn[3] >> 8), uchar(drawn[3] >> 16), uchar(drawn[3] >> 24));
            id.data4[0] = (id.data4[0] & 0x3F) | 0x80; // the DCE variant
            id.data3 = (id.data3 & 0x0FFF) | 0x4000;   // version 4, random
            TimeRecord record(id, entry.startTime, entry.endTime, std::nullopt, entry.notes, {},
                              entry.metadata);
            if (const std::optional<TimeRecordError> invalid = record.validateTimeRange()) {
                failures[slice] = invalid->message();
                return;
            }
            if (!ImportServiceProtocol::isStorableInstant(entry.startTime) ||
                !ImportServiceProtocol::isStorableInstant(entry.endTime)) {
                failures[slice] = QStringLiteral("An entry lies outside the years 1 to 9999");
                return;
            }
            made.append(std::move(record));
        }
    });
    // The first bad entry in the file is the one reported.
    for (std::optional<QString>& failure : failures) {
        if (failure) {
            invalid = std::move(failure);
            return;
        }
    }
    records.reserve(count);
    automerge::codec::adviseHugePages(records.data(), size_t(count) * sizeof(TimeRecord));
    for (QList<TimeRecord>& made : slices) {
        records.append(std::move(made));
        made = {};
    }
}

ImportFlow::ImportFlow(AppState& state, SettingsMessages& messages, QObject* parent)
    : QObject(parent), m_state(state), m_messages(messages) {
    // A few times a second: each change of the text redraws the sheet.
    m_progressPoll.setInterval(250);
    connect(&m_progressPoll, &QTimer::timeout, this, &ImportFlow::progressChanged);
}

QString ImportFlow::label(Format format) {
    return format == Format::toggl ? QStringLiteral("Toggl") : QStringLiteral("HEY");
}

QString ImportFlow::progressText() const {
    switch (m_phase) {
    case Phase::reading:
        break;
    case Phase::savingTags:
        return m_total == 1 ? QStringLiteral("Saving 1 new tag...")
                            : QStringLiteral("Saving %1 new tags...").arg(m_total);
    case Phase::savingRecords:
        return QStringLiteral("Saving records... %1 of %2").arg(m_stored->load()).arg(m_total);
    case Phase::showing:
        return QStringLiteral("Showing the imported records...");
    }
    const int percent = m_parsedPercent->load();
    return percent > 0 ? QStringLiteral("Reading entries... %1%").arg(percent)
                       : QStringLiteral("Importing...");
}

void ImportFlow::setRunning(bool running) {
    if (m_running == running)
        return;
    m_running = running;
    if (running)
        m_progressPoll.start();
    else
        m_progressPoll.stop();
    emit runningChanged();
    emit progressChanged();
}

void ImportFlow::setPhase(Phase phase, int total) {
    if (m_phase == phase && m_total == total)
        return;
    m_phase = phase;
    m_total = total;
    emit progressChanged();
}

bool ImportFlow::startImport(const QString& format) {
    if (m_running)
        return false;
    if (m_state.tagsUnavailable()) {
        m_messages.setImportMessage(std::nullopt);
        m_messages.setErrorMessage(tagsUnreadableMessage);
        return false;
    }
    const Format chosen = format == QStringLiteral("toggl") ? Format::toggl : Format::hey;
    if (chosen != m_format) {
        m_format = chosen;
        emit formatChanged();
    }
    return true;
}

void ImportFlow::importFiles(const QList<QUrl>& files) {
    handleImport(files);
}

void ImportFlow::importFailed(const QString& message) {
    if (m_running)
        return;
    m_messages.setImportMessage(std::nullopt);
    m_messages.setErrorMessage(message);
}

QCoro::Task<> ImportFlow::handleImport(QList<QUrl> files) {
    if (m_running)
        co_return;
    m_messages.setImportMessage(std::nullopt);
    m_messages.setErrorMessage(std::nullopt);
    if (files.isEmpty())
        co_return;

    QPointer<ImportFlow> self(this);
    m_parsedPercent->store(0);
    setPhase(Phase::reading);
    setRunning(true);
    std::optional<QString> failure;
    try {
        const QString path =
            files.first().isLocalFile() ? files.first().toLocalFile() : files.first().toString();
        QFuture<QString> reading = runInBackground([path] { return readText(path); });
        const QString text = co_await awaitOn(this, reading);
        const ImportSummary summary = co_await parseAndImport(text, m_format);
        m_messages.setImportMessage(importSummary(summary));
        setPhase(Phase::showing);
        // The stored records have told the state their tags' last uses: the reload needs no
        // second read of the whole history for them.
        co_await m_state.loadData(AppState::HistoryRead::recent);
    } catch (const ImportError& error) {
        failure = error.message();
    } catch (const ServiceError& error) {
        failure = error.message();
    }
    // The file's text, the parsed entries and the written months are gone by now; the import is over
    // for the user while their memory is handed back.
    returnFreedMemoryInBackground();
    if (!self)
        co_return;
    if (failure)
        m_messages.setErrorMessage(failure);
    setRunning(false);
    emit finished();
}

std::unique_ptr<ImportServiceProtocol> ImportFlow::importer(Format format) const {
    if (format == Format::toggl)
        return std::make_unique<TogglImportService>(m_timeZone);
    return std::make_unique<HEYImportService>(m_timeZone);
}

QCoro::Task<ImportSummary> ImportFlow::parseAndImport(QString content, Format format) {
    if (m_state.tagsUnavailable())
        throw ImportError(tagsUnreadableMessage);

    // Parsing a long file takes a while; the tags are taken as they are now, archived ones included.
    std::shared_ptr<ImportServiceProtocol> parser = importer(format);
    const QList<Tag> existing = m_state.tags();
    const std::shared_ptr<std::atomic<int>> parsed = m_parsedPercent;
    parsed->store(0);
    // Shared, not copied: awaiting a future copies its result. The records are made beside the
    // parse too, off the window's thread.
    QFuture<std::shared_ptr<ParsedImport>> parsing = runInBackground([parser, content, existing, parsed] {
        auto made = std::make_shared<ParsedImport>();
        made->result = parser->parse(content, existing, [parsed](qint64 done, qint64 total) {
            parsed->store(total > 0 ? int(done * 100 / total) : 100);
        });
        made->makeRecords();
        return made;
    });
    const std::shared_ptr<ParsedImport> parsedImport = co_await awaitOn(this, parsing);
    const ImportParseResult& result = parsedImport->result;
    if (result.records.isEmpty() && result.newTags.isEmpty()) {
        // A file of one huge line (a wrong pick) would otherwise be "empty" with no word why.
        throw ImportError(result.overlongRows > 0 ? overlongRowMessage(format, result.firstOverlongRow)
                                                  : noEntriesMessage(format));
    }
    // Every entry is checked before the first write, so a file with a bad entry adds nothing.
    if (parsedImport->invalid)
        throw ImportError(*parsedImport->invalid);
    QList<TimeRecord> records = std::exchange(parsedImport->records, {});

    QHash<QString, QUuid> tagIdsByName;
    for (const Tag& tag : m_state.tags())
        tagIdsByName.insert(tag.name().toLower(), tag.id());
    // One write for all new tags: a long file may name thousands of projects, and the tag list would
    // otherwise be written again for each. A name another process stored meanwhile takes its tag.
    QStringList newNames;
    for (const Tag& wanted : result.newTags)
        newNames.append(wanted.name());
    if (!newNames.isEmpty()) {
        setPhase(Phase::savingTags, int(newNames.size()));
        const QList<Tag> settledTags = co_await m_state.getOrCreateTagsThrowing(newNames);
        for (qsizetype i = 0; i < settledTags.size(); ++i)
            tagIdsByName.insert(newNames[i].toLower(), settledTags[i].id());
    }
    // A file names few projects over many rows: each is looked up once.
    QHash<QString, std::optional<QUuid>> tagOfCategory;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const std::optional<QString>& category = result.records.at(i).categoryName;
        if (!category)
            continue;
        auto known = tagOfCategory.find(*category);
        if (known == tagOfCategory.end()) {
            const auto found = tagIdsByName.constFind(category->toLower());
            known = tagOfCategory.insert(
                *category, found == tagIdsByName.cend() ? std::nullopt : std::optional<QUuid>(*found));
        }
        if (*known)
            records[i].setTagId(**known);
    }

    // One job on the folder's worker stores them, a month's records in one write, and says how far it
    // got: the count moves only once a write has reached the disk, so it is true after a failure too.
    m_stored->store(0);
    setPhase(Phase::savingRecords, int(records.size()));
    const std::shared_ptr<std::atomic<int>> stored = m_stored;
    QFuture<StoreOutcome> storing =
        m_state.trackingService()->run([records, stored](TimeTrackingService& service) {
            StoreOutcome done;
            try {
                service.restoreRecords(records, [&done, &stored](qsizetype count) {
                    done.stored = int(count);
                    stored->store(done.stored);
                });
            } catch (...) {
                done.error = ServiceError::fromException(std::current_exception()).message();
            }
            return done;
        });
    const StoreOutcome outcome = co_await awaitOn(this, storing);
    if (outcome.error) {
        // The records stored so far are real: show them rather than leave the state behind the folder.
        setPhase(Phase::showing);
        co_await m_state.loadData();
        throw ImportError(QStringLiteral("%1. %2 of %3 records were stored before the failure.")
                              .arg(withoutFinalStop(*outcome.error))
                              .arg(outcome.stored)
                              .arg(records.size()));
    }
    m_state.noteStoredRecords(records);
    co_return ImportSummary{int(result.records.size()), int(result.newTags.size()), result.skippedRows,
                            result.zeroDurationRows,    result.overlongRows,        result.firstOverlongRow};
}

QString ImportFlow::importSummary(const ImportSummary& summary) {
    const auto counted = [](int count, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    QString text = QStringLiteral("Imported %1, %2")
                       .arg(counted(summary.importedRecordCount, "record", "records"),
                            counted(summary.newTagCount, "new tag", "new tags"));
    if (summary.zeroDurationRowCount > 0)
        text += QStringLiteral(", %1 made one second long")
                    .arg(counted(summary.zeroDurationRowCount, "zero-length entry", "zero-length entries"));
    if (summary.skippedRowCount > 0)
        text += QStringLiteral(". Skipped %1 with an unreadable time or ending before they start")
                    .arg(counted(summary.skippedRowCount, "row", "rows"));
    if (summary.overlongRowCount == 1)
        text += QStringLiteral(". Row %1 was skipped: it is longer than %2 characters")
                    .arg(summary.firstOverlongRow)
                    .arg(rowLimitText());
    else if (summary.overlongRowCount > 1)
        text += QStringLiteral(". Row %1 and %2 were skipped: they are longer than %3 characters")
                    .arg(summary.firstOverlongRow)
                    .arg(counted(summary.overlongRowCount - 1, "other row", "other rows"))
                    .arg(rowLimitText());
    return text;
}

QString ImportFlow::noEntriesMessage(Format format) {
    return QStringLiteral("No entries found. Is it a ") + label(format) + QStringLiteral(" CSV export?");
}

QString ImportFlow::overlongRowMessage(Format format, qsizetype row) {
    return QStringLiteral(
               "Row %1 is too long to import: Quorva reads rows of up to %2 characters. Is it a %3 CSV "
               "export?")
        .arg(row)
        .arg(rowLimitText(), label(format));
}

} // namespace quorva

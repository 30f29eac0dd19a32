/*
 * Finds the records of a CSV text, has them parsed in runs on worker threads and joins the results
 * in file order. The constructor stores the records as views; cut groups them into runs,
 * forEachRun parses these and reports progress, and join merges what they made. The text must
 * outlive the reader because of the views, and so must the progress handler, which is held by
 * reference.
 */
#include "shared/reports/ImportRowReader.h"

#include "shared/reports/NewTagCollector.h"
#include "shared/utilities/FreedMemory.h"

#include "automerge/codec/huge_pages.h"
#include "automerge/worker_threads.h"

#include <algorithm>
#include <mutex>

namespace quorva {

ImportRowReader::ImportRowReader(QStringView text, const ImportServiceProtocol::ProgressHandler& progress,
                                 qsizetype runLength)
    : m_progress(progress) {
    CSVRecordReader reader(text);
    // Drops from the front what the reader skipped, so that offsets and progress totals count from
    // the same place as the records.
    m_text = text.sliced(text.size() - reader.size());
    // A text of 5,000,000 characters gives runs of about 50,000; one of 20,000 would give 200 and
    // is raised to 1024.
    m_runLength = runLength > 0 ? runLength : std::max<qsizetype>(m_text.size() / 100, 1024);
    if (m_progress)
        m_progress(0, m_text.size());
    while (reader.next())
        m_records.push_back(reader.record());
}

qsizetype ImportRowReader::startOf(size_t record) const {
    return record < m_records.size() ? qsizetype(m_records[record].data() - m_text.data()) : m_text.size();
}

std::vector<std::pair<size_t, size_t>> ImportRowReader::cut(size_t from) const {
    std::vector<std::pair<size_t, size_t>> runs;
    size_t first = from;
    for (size_t i = from; i < m_records.size(); ++i) {
        // A run closes with the record that brings it to the run length, so no record is split.
        // With a length of 1024 and records of 400 characters, the third reaches 1200 and ends the
        // run.
        if (startOf(i + 1) - startOf(first) >= m_runLength) {
            runs.emplace_back(first, i + 1);
            first = i + 1;
        }
    }
    if (first < m_records.size())
        runs.emplace_back(first, m_records.size());
    return runs;
}

void ImportRowReader::forEachRun(const std::vector<std::pair<size_t, size_t>>& runs,
                                 const std::function<void(size_t)>& parse) {
    const qsizetype step = std::max<qsizetype>(m_text.size() / 100, 1);
    std::mutex reporting;
    // Starts at the first run's offset, so a header left out of the runs counts as read.
    qsizetype done = runs.empty() ? 0 : startOf(runs.front().first);
    qsizetype nextReport = step;
    automerge::runOnWorkerThreads(runs.size(), [&](size_t i) {
        // Parsing stays outside the lock, which guards just the counters and the handler call.
        parse(i);
        if (!m_progress)
            return;
        const std::lock_guard lock(reporting);
        done += startOf(runs[i].second) - startOf(runs[i].first);
        // The full total is held back here, since finish() reports it after joining.
        if (done >= nextReport && done < m_text.size()) {
            m_progress(done, m_text.size());
            nextReport = done + step;
        }
    });
}

ImportParseResult ImportRowReader::join(std::vector<ImportRun>& runs, const QList<Tag>& existingTags) {
    ImportParseResult result;
    NewTagCollector collector(existingTags);
    qsizetype recordCount = 0;
    for (const ImportRun& run : runs)
        recordCount += run.records.size();
    // Reserved for all runs at once, so the appends below do not reallocate the buffer that the
    // next line advises on.
    result.records.reserve(recordCount);
    automerge::codec::adviseHugePages(result.records.data(), size_t(recordCount) * sizeof(ParsedRecord));
    for (ImportRun& run : runs) {
        for (ParsedRecord& record : run.records)
            result.records.append(std::move(record));
        // Releases the run's emptied list before the next run is moved over.
        run.records = {};
        result.skippedRows += run.skippedRows;
        result.zeroDurationRows += run.zeroDurationRows;
        for (const QString& name : run.tagNames)
            collector.note(name);
    }
    result.newTags = collector.newTags();
    finish();
    return result;
}

void ImportRowReader::noteOverlong(size_t from, ImportParseResult& result) const {
    for (size_t i = from; i < m_records.size(); ++i) {
        if (!isOverlong(m_records[i]))
            continue;
        // True for the first overlong record alone, so lineOf scans the text just once.
        if (result.overlongRows++ == 0)
            result.firstOverlongRow = lineOf(i);
    }
}

qsizetype ImportRowReader::lineOf(size_t record) const {
    const qsizetype start = startOf(record);
    qsizetype line = 1;
    for (qsizetype i = 0; i < start; ++i) {
        // A CR LF pair ends one line.
        if (m_text[i] == QLatin1Char('\n') ||
            (m_text[i] == QLatin1Char('\r') &&
             (i + 1 >= m_text.size() || m_text[i + 1] != QLatin1Char('\n'))))
            ++line;
    }
    return line;
}

void ImportRowReader::finish() {
    if (m_progress)
        m_progress(m_text.size(), m_text.size());
}

} // namespace quorva

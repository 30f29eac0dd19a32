#pragma once

#include "shared/reports/CSVRecordReader.h"
#include "shared/reports/ImportServiceProtocol.h"
#include "shared/reports/SharedTexts.h"

#include <functional>
#include <span>
#include <vector>

namespace quorva {

// What an importer makes of one run of rows; ImportRowReader::join puts the runs together.
struct ImportRun {
    QList<ParsedRecord> records;
    int skippedRows = 0;      // not blank nor overlong, yet no record
    int zeroDurationRows = 0; // made one second long
    QStringList tagNames;     // valid names, in order of first appearance in the run
};

// What the importers share beyond splitting cells: the text's records, found in one pass, and their
// parsing in runs of records on the engine's worker threads, joined in file order, with progress
// reports as runs are done. A long file's rows cost far more to parse than to find.
class ImportRowReader {
public:
    // Finds every record of the text (a leading byte-order mark is skipped). Reports progress 0.
    // Runs are of about runLength characters; without one, of a hundredth of the text (a run is
    // then a progress report), and never of less than a kilobyte, which a worker parses before
    // another would have woken.
    ImportRowReader(QStringView text, const ImportServiceProtocol::ProgressHandler& progress,
                    qsizetype runLength = 0);

    // Every record's text, in file order; overlong ones too (CSVRecordReader::isOverlong).
    const std::vector<QStringView>& records() const { return m_records; }
    static bool isOverlong(QStringView record) {
        return record.size() > CSVRecordReader::maximumRecordLength;
    }

    // Runs parseRun over records()[from, end) cut into runs at record boundaries, the runs at once
    // on the worker threads, and returns what each made in file order. Progress is reported from
    // whichever thread finishes another hundredth of the text, one report at a time and never going
    // back.
    template <typename Run>
    std::vector<Run> parseRuns(size_t from,
                               const std::function<void(std::span<const QStringView>, Run&)>& parseRun) {
        const std::vector<std::pair<size_t, size_t>> runs = cut(from);
        std::vector<Run> made(runs.size());
        forEachRun(runs, [&](size_t i) {
            parseRun(std::span<const QStringView>(m_records).subspan(runs[i].first,
                                                                     runs[i].second - runs[i].first),
                     made[i]);
        });
        return made;
    }

    // The runs' records, counts and new tags (in order of first appearance in the file), with the
    // final progress report.
    ImportParseResult join(std::vector<ImportRun>& runs, const QList<Tag>& existingTags);

    // The final report.
    void finish();

    // Counts the overlong records of records()[from, end) into the result, with the line on which
    // the first begins.
    void noteOverlong(size_t from, ImportParseResult& result) const;
    // The line of the file on which the record begins, from 1; line breaks inside quoted cells
    // count, as the file shows them.
    qsizetype lineOf(size_t record) const;

private:
    // The runs' [first, end) record indexes.
    std::vector<std::pair<size_t, size_t>> cut(size_t from) const;
    void forEachRun(const std::vector<std::pair<size_t, size_t>>& runs,
                    const std::function<void(size_t)>& parse);
    // Where the record begins in the text; the text's end past the last one.
    qsizetype startOf(size_t record) const;

    QStringView m_text;
    std::vector<QStringView> m_records;
    const ImportServiceProtocol::ProgressHandler& m_progress;
    qsizetype m_runLength;
};

} // namespace quorva

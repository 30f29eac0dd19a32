/*
 * Turns a range of whole days into CSV, kept both as bytes in memory and as a temporary file.
 * generateExport() reads the records and tags from the tracking service, hands them to a
 * background task, then stores the bytes, the record count and the file's path before it emits
 * exported. saveTo() writes the bytes in memory, while opening, showing in the folder and copying
 * work on the temporary file and do nothing while its path is empty. Failures go three ways:
 * generating reports to the application state, saving sets m_saveError, and handing the file to
 * the desktop sets m_errorMessage.
 */
#include "app/export/ExportViewController.h"

#include "app/components/BackgroundWork.h"
#include "app/components/DateStyles.h"
#include "app/export/ExportFileActions.h"
#include "app/export/ExportSelection.h"
#include "app/state/AppState.h"
#include "app/state/InstalledAppState.h"
#include "shared/reports/DefaultExportService.h"
#include "shared/reports/ExportFileName.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace quorva {

namespace {

// Everything is taken by value and moved into the task, so the worker thread holds no reference to
// the controller, which may be destroyed while the export runs.
QFuture<QByteArray> exportInBackground(QList<TimeRecord> records, QList<Tag> tags, ExportOptions options,
                                       QTimeZone zone) {
    return runInBackground(
        [records = std::move(records), tags = std::move(tags), options = std::move(options),
         zone = std::move(zone)] { return DefaultExportService(zone).exportToCSV(records, tags, options); });
}

} // namespace

// The clock lambda binds the application state itself, not this object, so the state has to
// outlive the controller. resetRange() calls m_now and m_zone, which is why it waits for the
// constructor's body.
ExportViewController::ExportViewController(QObject* parent)
    : QObject(parent), m_state(requiredAppState()), m_now([&state = m_state] { return state.now(); }),
      m_zone(QTimeZone::systemTimeZone()) {
    resetRange();
}

// The clock is shared with the lambda and called without a null check, first by resetRange()
// below, so it must not be null.
ExportViewController::ExportViewController(AppState& state, std::shared_ptr<Clock> clock, QTimeZone zone,
                                           QObject* parent)
    : QObject(parent), m_state(state), m_now([clock = std::move(clock)] { return clock->now(); }),
      m_zone(std::move(zone)) {
    resetRange();
}

void ExportViewController::resetRange() {
    // The day depends on the zone: 23:30 UTC is already tomorrow two hours further east.
    const QDate today = m_now().toTimeZone(m_zone).date();
    // addMonths() falls back to the month's last day where needed: 31 March 2023 gives 28 February
    // 2023.
    const QDate monthBefore = today.addMonths(-1);
    setStartDate(monthBefore.isValid() ? monthBefore : today);
    setEndDate(today);
}

// In the one long-date style and locale every view writes days in.
QString ExportViewController::startDateText() const {
    return DateStyles().longDate(m_startDate.year(), m_startDate.month(), m_startDate.day());
}

QString ExportViewController::endDateText() const {
    return DateStyles().longDate(m_endDate.year(), m_endDate.month(), m_endDate.day());
}

void ExportViewController::setLayout(ExportOptions::CSVLayout layout) {
    // An unchanged value emits nothing, which keeps two-way bindings from circling. The same holds
    // for the date setters.
    if (layout == m_layout)
        return;
    m_layout = layout;
    emit layoutChanged();
}

void ExportViewController::setLayoutName(const QString& name) {
    // An unknown name leaves the layout as it was.
    if (const std::optional<ExportOptions::CSVLayout> layout = ExportOptions::layoutFromRawValue(name))
        setLayout(*layout);
}

QString ExportViewController::title() const {
    return m_layout == ExportOptions::CSVLayout::Toggl ? QStringLiteral("Export to Toggl")
                                                       : QStringLiteral("Export");
}

void ExportViewController::setStartDate(QDate date) {
    if (date == m_startDate)
        return;
    m_startDate = date;
    emit rangeChanged();
    // canGenerate() compares both days, so a change to either may turn it on or off.
    emit canGenerateChanged();
}

void ExportViewController::setEndDate(QDate date) {
    if (date == m_endDate)
        return;
    m_endDate = date;
    emit rangeChanged();
    emit canGenerateChanged();
}

QString ExportViewController::fileName() const {
    // An unset day has no first moment to build a name from, so the name is empty until both days
    // are valid.
    if (!m_startDate.isValid() || !m_endDate.isValid())
        return {};
    return ExportFileName::make(ExportFormat::Csv, m_startDate.startOfDay(m_zone),
                                m_endDate.startOfDay(m_zone), m_zone);
}

QStringList ExportViewController::saveNameFilters() const {
    return ExportFileActions::saveNameFilters(ExportFormat::Csv);
}

QString ExportViewController::saveSuffix() const {
    return ExportFormats::fileExtension(ExportFormat::Csv);
}

void ExportViewController::setGenerating(bool generating) {
    if (generating == m_generating)
        return;
    m_generating = generating;
    // isGenerating is notified by this signal too.
    emit canGenerateChanged();
}

// Runs one generation at a time: canGenerate() refuses a second call because m_generating is set
// before the first wait.
QCoro::Task<> ExportViewController::generateExport() {
    if (!canGenerate())
        co_return;
    // The controller can be destroyed while the coroutine waits. self is then null, and the checks
    // below return before a member is touched.
    QPointer<ExportViewController> self(this);
    setGenerating(true);
    // Whole days, as the pickers show them: the From day from its first moment, the To day to its last.
    const ClosedDateRange range = ExportSelection::wholeDays(m_startDate, m_endDate, m_zone);
    // The local shared pointer keeps the service alive across both reads.
    const std::shared_ptr<TrackingActor> tracking = m_state.trackingService();
    // The message is carried out of the catch block so that the check of self comes before m_state
    // is used.
    std::optional<QString> failure;
    QList<TimeRecord> records;
    QList<Tag> tags;
    try {
        records = co_await awaitOn(this, tracking->getRecords(range.lowerBound, range.upperBound));
        tags = co_await awaitOn(this, tracking->getAllTags());
    } catch (const ServiceError& error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    if (failure) {
        m_state.reportError(*failure);
        setGenerating(false);
        co_return;
    }

    ExportOptions options;
    options.dateRange = range;
    options.includeUntagged = true;
    // Running records have no end yet, and the count below leaves them out as well: five records
    // with one running give 4.
    options.includeRunning = false;
    options.includeColumns = ExportOptions::everyColumn();
    options.dateFormat = QStringLiteral("yyyy-MM-dd");
    options.timeFormat = QStringLiteral("HH:mm");
    options.layout = m_layout;
    const int completed = int(std::count_if(records.cbegin(), records.cend(),
                                            [](const TimeRecord& record) { return !record.isRunning(); }));
    QFuture<QByteArray> written = exportInBackground(records, tags, options, m_zone);
    const QByteArray bytes = co_await awaitOn(this, written);
    if (!self)
        co_return;
    // Set only after the wait, so until the new bytes exist the previous export stays available to
    // saveTo().
    m_exportData = bytes;
    m_exportedRecordCount = completed;
    try {
        // The new file is written before the old path is given up. If writing throws, the exchange
        // never happens and m_exportedFilePath still names the earlier file.
        const QString path = ExportFileActions::writeTemporary(fileName(), bytes);
        // The file generated before may still be read by the program it went to; a newer one replaces it.
        ExportFileActions::removeTemporary(std::exchange(m_exportedFilePath, path));
    } catch (const std::exception& error) {
        m_state.reportError(QString::fromUtf8(error.what()));
        setGenerating(false);
        co_return;
    }
    // Cleared before exported is emitted, so a handler of that signal already finds canGenerate()
    // true for a valid range.
    setGenerating(false);
    emit exported();
}

QUrl ExportViewController::suggestedSaveUrl() const {
    return ExportFileActions::suggestedSaveUrl(fileName());
}

void ExportViewController::saveTo(const QUrl& file) {
    // A URL that is not a local file is passed on as its full text.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    const std::optional<QString> failure = ExportFileActions::saveTo(path, m_exportData);
    const QString text =
        failure ? QStringLiteral("The file could not be saved: %1").arg(*failure) : QString();
    // A successful save yields an empty text, which clears the message of an earlier failure.
    if (text != m_saveError) {
        m_saveError = text;
        emit saveErrorChanged();
    }
}

void ExportViewController::openExportedFile() {
    if (m_exportedFilePath.isEmpty())
        return;
    // Only a failure touches the message; an earlier one stays until dismissError() or a different
    // failure.
    if (const std::optional<QString> failure =
            ExportFileActions::openWithDefaultApplication(m_exportedFilePath))
        setErrorMessage(*failure);
}

void ExportViewController::showExportedInFolder() {
    if (m_exportedFilePath.isEmpty())
        return;
    if (const std::optional<QString> failure = ExportFileActions::showInFolder(m_exportedFilePath))
        setErrorMessage(*failure);
}

void ExportViewController::setErrorMessage(const QString& message) {
    // The same failure twice in a row signals once, unless the message was dismissed in between.
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void ExportViewController::copyExportedFile() {
    if (!m_exportedFilePath.isEmpty())
        ExportFileActions::copyFile(m_exportedFilePath);
}

} // namespace quorva

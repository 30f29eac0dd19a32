#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

#include "shared/reports/ExportOptions.h"
#include "shared/tracking/Clock.h"

namespace quorva {

class AppState;

// The CSV export form of the settings sheet: every completed record of a range of whole days, in
// our own layout or Toggl's, made into a file the user saves or hands on. A failed read of the
// data folder becomes a notice of the state.
class ExportViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "quorva" or "toggl".
    Q_PROPERTY(QString layout READ layoutName WRITE setLayoutName NOTIFY layoutChanged)
    Q_PROPERTY(QString title READ title NOTIFY layoutChanged)
    Q_PROPERTY(QDate startDate READ startDate WRITE setStartDate NOTIFY rangeChanged)
    Q_PROPERTY(QDate endDate READ endDate WRITE setEndDate NOTIFY rangeChanged)
    // The days as the user reads them, in the user's language.
    Q_PROPERTY(QString startDateText READ startDateText NOTIFY rangeChanged)
    Q_PROPERTY(QString endDateText READ endDateText NOTIFY rangeChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY canGenerateChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY canGenerateChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY rangeChanged)
    // What the save dialog offers: CSV files.
    Q_PROPERTY(QStringList saveNameFilters READ saveNameFilters CONSTANT)
    Q_PROPERTY(QString saveSuffix READ saveSuffix CONSTANT)
    Q_PROPERTY(QString exportedFilePath READ exportedFilePath NOTIFY exported)
    Q_PROPERTY(int exportedRecordCount READ exportedRecordCount NOTIFY exported)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    // Why the file could not be handed to the desktop (no application, no file manager); empty
    // once dismissed.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // Over the installed App context, the wall clock and the machine's zone.
    explicit ExportViewController(QObject* parent = nullptr);
    ExportViewController(AppState& state, std::shared_ptr<Clock> clock, QTimeZone zone,
                         QObject* parent = nullptr);

    ExportOptions::CSVLayout layout() const { return m_layout; }
    void setLayout(ExportOptions::CSVLayout layout);
    QString layoutName() const { return ExportOptions::rawValue(m_layout); }
    void setLayoutName(const QString& name);
    QString title() const;
    QDate startDate() const { return m_startDate; }
    void setStartDate(QDate date);
    QDate endDate() const { return m_endDate; }
    void setEndDate(QDate date);
    QString startDateText() const;
    QString endDateText() const;
    // A day picked in a calendar, by its number in the year's month (1-12) and the month's day.
    // Never a date of the scripts: those carry a time of day, which moves the day between zones.
    Q_INVOKABLE void pickStartDay(int year, int month, int day) { setStartDate(QDate(year, month, day)); }
    Q_INVOKABLE void pickEndDay(int year, int month, int day) { setEndDate(QDate(year, month, day)); }
    // The range each showing of the form starts with: the month up to today.
    Q_INVOKABLE void resetRange();
    bool canGenerate() const {
        return !m_generating && m_startDate.isValid() && m_endDate.isValid() && m_startDate <= m_endDate;
    }
    bool isGenerating() const { return m_generating; }
    QStringList saveNameFilters() const;
    QString saveSuffix() const;
    QString fileName() const;
    QString exportedFilePath() const { return m_exportedFilePath; }
    int exportedRecordCount() const { return m_exportedRecordCount; }
    const QByteArray& exportData() const { return m_exportData; }
    QString saveError() const { return m_saveError; }
    QString errorMessage() const { return m_errorMessage; }
    Q_INVOKABLE void dismissError() { setErrorMessage({}); }

    // Builds the file from the data folder as it is now; `exported` when it is ready.
    Q_INVOKABLE void generate() { generateExport(); }
    QCoro::Task<> generateExport();
    // The save dialog's choice: written whole, or saveError says why not.
    Q_INVOKABLE void saveTo(const QUrl& file);
    Q_INVOKABLE QUrl suggestedSaveUrl() const;
    Q_INVOKABLE void openExportedFile();
    Q_INVOKABLE void showExportedInFolder();
    Q_INVOKABLE void copyExportedFile();

signals:
    void layoutChanged();
    void rangeChanged();
    void canGenerateChanged();
    void exported();
    void saveErrorChanged();
    void errorMessageChanged();

private:
    void setGenerating(bool generating);
    void setErrorMessage(const QString& message);

    AppState& m_state;
    std::function<QDateTime()> m_now;
    QTimeZone m_zone;
    ExportOptions::CSVLayout m_layout = ExportOptions::CSVLayout::Quorva;
    QDate m_startDate;
    QDate m_endDate;
    bool m_generating = false;
    QByteArray m_exportData;
    QString m_exportedFilePath;
    int m_exportedRecordCount = 0;
    QString m_saveError;
    QString m_errorMessage;
};

} // namespace quorva

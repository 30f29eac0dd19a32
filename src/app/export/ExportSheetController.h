#pragma once

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

#include "app/export/ExportSelection.h"
#include "shared/reports/ExportFormat.h"
#include "shared/reports/ReportImageProvider.h"
#include "shared/reports/ReportServiceProtocol.h"
#include "shared/tracking/Clock.h"

namespace quorva {

class AppState;

// The report and export sheet: the history's selection becomes a PDF, SVG or PNG report or a CSV
// file, which the user previews, saves, shares or copies. Every action makes the file anew, off
// the window's thread, and ends either in its result or in the "Export Error" alert.
class ExportSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList formats READ formats CONSTANT)
    // The raw value of the chosen format ("PDF Report", ...).
    Q_PROPERTY(QString selectedFormat READ selectedFormatName WRITE setSelectedFormatName NOTIFY
                   selectedFormatChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY selectionChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(int recordCount READ recordCount NOTIFY selectionChanged)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY actionsEnabledChanged)
    Q_PROPERTY(bool canCopyAsText READ canCopyAsText NOTIFY selectedFormatChanged)
    Q_PROPERTY(bool copiedToClipboard READ copiedToClipboard NOTIFY copiedToClipboardChanged)
    Q_PROPERTY(QString copyButtonText READ copyButtonText NOTIFY copiedToClipboardChanged)
    Q_PROPERTY(QString overlayText READ overlayText NOTIFY selectedFormatChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    // The save dialog's file type follows the chosen format.
    Q_PROPERTY(QStringList saveNameFilters READ saveNameFilters NOTIFY selectedFormatChanged)
    Q_PROPERTY(QString saveSuffix READ saveSuffix NOTIFY selectedFormatChanged)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY selectionChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY previewChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    Q_PROPERTY(QString previewImagePath READ previewImagePath NOTIFY previewChanged)
    Q_PROPERTY(QString sharedFilePath READ sharedFilePath NOTIFY sharedFileChanged)

public:
    struct Services {
        std::shared_ptr<ReportServiceProtocol> reportService;
        // Reads one image of a record; called from the renderer's threads.
        ReportImageProvider::ImageSource imageSource;
        // The CSV text of the selection; the selection's own CSV when empty.
        std::function<QString()> csvGenerator;
        std::shared_ptr<Clock> clock;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        // Shows a PDF; the default application unless set.
        std::function<bool(const QString& path)> openDocument;
    };

    static constexpr std::chrono::milliseconds copiedConfirmation{2000};
    static const QString unableToDisplay;

    // For the sheet: load() fills it from the installed App context.
    explicit ExportSheetController(QObject* parent = nullptr);
    ExportSheetController(ExportSelection selection, Services services, QObject* parent = nullptr);
    ~ExportSheetController() override;

    // The history's range of days and tag filter, read from the application state.
    Q_INVOKABLE void load(QDate firstDay, QDate lastDay, const QStringList& selectedTagIds,
                          bool showUntagged);
    void setSelection(ExportSelection selection);
    const ExportSelection& selection() const { return m_selection; }

    QVariantList formats() const;
    ExportFormat selectedFormat() const { return m_format; }
    void setSelectedFormat(ExportFormat format);
    QString selectedFormatName() const { return ExportFormats::rawValue(m_format); }
    void setSelectedFormatName(const QString& name);
    bool isLoading() const { return m_loading; }
    bool isGenerating() const { return m_generating; }
    int recordCount() const { return int(m_selection.filteredRecords().size()); }
    bool actionsEnabled() const { return !m_generating && !m_loading && recordCount() > 0; }
    bool canCopyAsText() const { return m_format == ExportFormat::Svg || m_format == ExportFormat::Csv; }
    bool copiedToClipboard() const { return m_copied; }
    QString copyButtonText() const;
    QString overlayText() const;
    QString fileName() const;
    QStringList saveNameFilters() const;
    QString saveSuffix() const { return ExportFormats::fileExtension(m_format); }
    QString rangeText() const;
    QString errorMessage() const { return m_errorMessage; }
    QString previewTitle() const { return m_previewTitle; }
    QString previewText() const { return m_previewText; }
    QString previewImagePath() const { return m_previewImagePath; }
    QString sharedFilePath() const { return m_sharedFilePath; }
    const QByteArray& previewData() const { return m_previewData; }
    ReportOptions reportOptions() const { return m_selection.reportOptions(m_services.timeZone); }

    // The file's bytes in the selected format; throws ReportError or the report service's error.
    QCoro::Task<QByteArray> generateData() { return generateData(m_format); }
    QCoro::Task<QByteArray> generateData(ExportFormat format);
    QCoro::Task<> generateAndPreview();
    QCoro::Task<> generateAndSave();
    QCoro::Task<> generateAndShare();
    QCoro::Task<> copyAsText();

    Q_INVOKABLE void preview() { generateAndPreview(); }
    Q_INVOKABLE void save() { generateAndSave(); }
    Q_INVOKABLE void share() { generateAndShare(); }
    Q_INVOKABLE void copy() { copyAsText(); }
    // The save dialog's choice: the bytes of the last save are written there whole, or the alert
    // says why not. A cancelled dialog does not call this.
    Q_INVOKABLE void saveTo(const QUrl& file);
    Q_INVOKABLE QUrl suggestedSaveUrl() const;
    Q_INVOKABLE void dismissError() { setErrorMessage({}); }
    Q_INVOKABLE void openSharedFile();
    Q_INVOKABLE void showSharedInFolder();
    Q_INVOKABLE void copySharedFile();

signals:
    void selectedFormatChanged();
    void selectionChanged();
    void isGeneratingChanged();
    void actionsEnabledChanged();
    void copiedToClipboardChanged();
    void fileNameChanged();
    void errorMessageChanged();
    void previewChanged();
    void sharedFileChanged();
    // The text preview holds new text.
    void textPreviewReady();
    void imagePreviewReady(const QString& path);
    // The bytes are ready; the sheet asks where to put them.
    void saveRequested(const QString& suggestedName);
    void shareReady(const QString& path);

private:
    template <typename Action>
    QCoro::Task<> runAction(Action action, std::optional<ExportFormat> format = std::nullopt);
    QString fileName(ExportFormat format) const;
    void showImagePreview(const QString& path);
    QCoro::Task<> loadRecords(AppState* state, ExportSelection selection);
    void setGenerating(bool generating);
    void setErrorMessage(const QString& message);
    void setCopied(bool copied);
    void setLoading(bool loading);

    ExportSelection m_selection;
    Services m_services;
    ExportFormat m_format = ExportFormat::Pdf;
    bool m_loading = false;
    bool m_generating = false;
    bool m_copied = false;
    QString m_errorMessage;
    QByteArray m_previewData;
    QString m_previewTitle;
    QString m_previewText;
    QString m_previewImagePath;
    QString m_sharedFilePath;
    struct CopyReset {
        std::shared_ptr<bool> fired;
        std::unique_ptr<RepeatingTimer> timer;
    };
    void pruneCopyResets();

    std::vector<CopyReset> m_copyResets;
};

} // namespace quorva

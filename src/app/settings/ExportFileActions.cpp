/*
 * Writes exported data to disk and hands files or text to the desktop. Failures are reported in
 * two ways: saveTo() returns the reason, or nullopt on success, while the temporary and preview
 * writers throw std::runtime_error through writeWhole(). The paths those two return can be passed
 * on to the functions that open, show or copy a file.
 */
#include "app/settings/ExportFileActions.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <stdexcept>

namespace quorva {

namespace {

void writeWhole(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        throw std::runtime_error(file.errorString().toStdString());
}

} // namespace

std::optional<QString> ExportFileActions::saveTo(const QString& path, const QByteArray& data) {
    // QSaveFile writes beside the target and replaces it in commit(), so a failed save leaves an
    // existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        // Taken before cancelWriting(), which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString ExportFileActions::writeTemporary(const QString& name, const QByteArray& data) {
    const QString path = QDir(QDir::tempPath()).filePath(name);
    writeWhole(path, data);
    return path;
}

QString ExportFileActions::writePreview(const QString& name, const QByteArray& data) {
    QDir previews(QDir(QDir::tempPath()).filePath(QStringLiteral("QuickLook")));
    // Only the newest preview is open at a time, so earlier folders can go.
    for (const QString& earlier : previews.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(previews.filePath(earlier)).removeRecursively();
    // A new folder for each preview makes the path unique while the file keeps the name it was
    // given.
    const QString folder = previews.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Could not create the folder %1").arg(folder).toStdString());
    const QString path = QDir(folder).filePath(name);
    try {
        writeWhole(path, data);
    } catch (...) {
        // Leaves no folder behind with a partly written file; the caller still gets the original
        // exception.
        QDir(folder).removeRecursively();
        throw;
    }
    return path;
}

QUrl ExportFileActions::suggestedSaveUrl(const QString& name) {
    return QUrl::fromLocalFile(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name));
}

bool ExportFileActions::openWithDefaultApplication(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool ExportFileActions::showInFolder(const QString& path) {
    // Opens the containing folder; the file itself is not selected.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void ExportFileActions::copyFile(const QString& path) {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    // Lets a program that accepts only text paste the path.
    data->setText(path);
    // The clipboard takes ownership of the data; without a clipboard it must be deleted here.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(data);
    else
        delete data;
}

void ExportFileActions::copyText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace quorva

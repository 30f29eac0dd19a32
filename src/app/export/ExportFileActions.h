#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include "shared/reports/ExportFormat.h"

namespace quorva {

// What an exported file can be handed to on this desktop: a chosen path (written whole or not at
// all), a private temporary folder for sharing and previewing, the default application, the file
// manager and the clipboard.
class ExportFileActions {
public:
    // Nothing on success, else the text to show. The file appears only once fully written.
    static std::optional<QString> saveTo(const QString& path, const QByteArray& data);
    // `name` in a fresh private temporary folder (PrivateTemporaryFiles), there until
    // removeTemporary() or the application quits; its path. Throws std::runtime_error with the
    // text to show.
    static QString writeTemporary(const QString& name, const QByteArray& data);
    // Removes a file of writeTemporary() with its folder; an empty path does nothing.
    static void removeTemporary(const QString& path);
    // As writeTemporary(), after removing the file of the previous preview: only the newest
    // preview is open at a time.
    static QString writePreview(const QString& name, const QByteArray& data);

    // Where a save dialog proposes to put a file of this name: the documents folder.
    static QUrl suggestedSaveUrl(const QString& name);
    // What a save dialog lists for a file of this format: its type named from its media type, so
    // that the dialog shows only such files and says what is being saved.
    static QStringList saveNameFilters(ExportFormat format);

    // Nothing when the desktop took the file, else the text to show: a desktop may have no
    // application for the file's type, or no file manager at all.
    static std::optional<QString> openWithDefaultApplication(const QString& path);
    static std::optional<QString> showInFolder(const QString& path);
    // As a file, for pasting into a file manager or a mail: text/uri-list and the path as text.
    static void copyFile(const QString& path);
    static void copyText(const QString& text);

    ExportFileActions() = delete;
};

} // namespace quorva

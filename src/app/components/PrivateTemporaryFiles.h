#pragma once

#include <QByteArray>
#include <QString>

namespace quorva {

// Files the windows write only to show them or hand them to another program (image and report
// previews, shared exports, generated CSV files). They live in a folder of the user's own,
// `quorva-<uid>` in the temporary folder, which is used only while it is a real folder (not a link)
// that this user owns and no one else may enter; anything else there is left alone, and a fresh
// folder `quorva-<uid>-XXXXXX` made for this process serves instead. Each batch of files gets a
// fresh folder inside the private one.
// Removing a batch removes the entries of that folder without following links, then the folder:
// nothing outside it is ever touched. Batches still there when the application quits are removed
// then. Main thread only.
class PrivateTemporaryFiles {
public:
    // The private folder; throws std::runtime_error with the text to show when there is none.
    static QString root();
    // A fresh, empty folder (0700) inside the private folder for one batch. Throws
    // std::runtime_error with the text to show.
    static QString makeFolder();
    // Writes `name` (a bare file name) into `folder`, readable by the user alone; its path. Throws
    // std::runtime_error with the text to show.
    static QString write(const QString& folder, const QString& name, const QByteArray& data);
    // Removes a folder made by makeFolder() with the files in it; a link in it goes, never what it
    // points to. Anything else is left alone.
    static void remove(const QString& folder);
    // Removes every folder made by makeFolder() in this process and not yet removed, and the
    // replacement private folder once it is empty.
    static void removeAll();

    PrivateTemporaryFiles() = delete;
};

} // namespace quorva

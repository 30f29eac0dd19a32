#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "shared/storage/DataFolderLayout.h"

namespace quorva {

// Where the program keeps, when it ends, the documents its data folder refused (a full disk, a
// folder gone): a folder of its own under the user's data home, one sub-folder per data folder,
// holding each document under its path in the data folder ("tags.automerge",
// "records/2026/12.automerge"). A later store on that data folder merges them into its files and
// removes them once the files hold them. They are automerge documents, so merging them late, twice,
// or after other writers is always safe.
//
//     $XDG_DATA_HOME/quorva/kept-changes/<folder name>-<hash of its path>/
//         data-folder                   the data folder's path, for a person looking
//         tags.automerge
//         records/<year>/<MM>.automerge
class KeptChangesFolder {
public:
    explicit KeptChangesFolder(const QString& dataFolder);

    static const QString tagsPath;
    static QString monthPath(YearMonth month);
    // The month of a kept month document's path, as monthPath gives it.
    static std::optional<YearMonth> monthOf(const QString& relativePath);

    const QString& path() const { return m_path; }

    // Whether anything is kept: one look at the folder, cheap enough for every read.
    bool holdsFiles() const;
    // The kept documents by their path in the data folder (a path of another shape is left out).
    QStringList keptFiles() const;
    QString keptPath(const QString& relativePath) const;

    // Writes each document, merged with the one kept there already (from an earlier run never
    // merged since), synced. Throws std::exception on the first failure; what was written before it
    // stays.
    void keep(const std::vector<std::pair<QString, QByteArray>>& documents);
    // Removes one kept document, and the folder once nothing is left in it. Failures are logged.
    void remove(const QString& relativePath);

private:
    QString m_dataFolder;
    QString m_path;
};

} // namespace quorva

#pragma once

#include <QString>

#include <optional>

namespace quorva {

// The path file through which a command-line tool finds the data folder: "quorva/storage-path.txt"
// in the user's data folder ($XDG_DATA_HOME, by default ~/.local/share), holding the folder's path
// as UTF-8 and nothing else. Earlier versions kept it under "Library/Application Support/quorva"
// in the home folder; a file found there is taken over once and removed.
class CLIConfigService {
public:
    CLIConfigService() = delete;

    // Where the file lives and where an earlier version left it. Tests aim both at a temporary
    // folder; by default they follow $XDG_DATA_HOME and $HOME.
    struct Places {
        QString dataHome; // empty when the platform reports none: then no path file is kept
        QString home;     // empty: no earlier file is looked for
        static Places standard();
    };

    static const QString storagePathFilename;

    static QString configDirectory(const Places& places = Places::standard());
    static QString storagePathFile(const Places& places = Places::standard());
    static QString earlierStoragePathFile(const Places& places = Places::standard());

    // Throws the std::system_error of the folder creation or of the write; the previous file
    // stays whole on failure. Once written, an earlier version's file is removed.
    static void writeStoragePath(const QString& dataFolder, const Places& places = Places::standard());

    // Absent when there is no path file or it holds only white space; throws std::system_error
    // when the file exists but cannot be read as UTF-8 text. Without a file of its own, an earlier
    // version's file is read and moved to the current place.
    static std::optional<QString> readStoragePath(const Places& places = Places::standard());
};

} // namespace quorva

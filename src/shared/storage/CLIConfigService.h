#pragma once

#include <QString>

#include <optional>

namespace quorva {

// The path file through which a command-line tool finds the data folder:
// "Library/Application Support/quorva/storage-path.txt" in the user's real home folder, holding the
// folder's path as UTF-8 and nothing else. The home folder is a parameter so that tests can aim
// the file at a temporary folder; by default it comes from the password database.
class CLIConfigService {
public:
    CLIConfigService() = delete;

    static const QString storagePathFilename;

    // The home folder that the password database records for the real user, if any.
    static std::optional<QString> realHomeDirectory();

    // Without a home folder: "quorva" in the user's application data folder; empty when the
    // platform reports none either, and then no path file can be written or read.
    static QString configDirectory(const std::optional<QString>& home = realHomeDirectory());
    static QString storagePathFile(const std::optional<QString>& home = realHomeDirectory());

    // Throws the std::system_error of the folder creation or of the write; the previous file
    // stays whole on failure.
    static void writeStoragePath(const QString& dataFolder,
                                 const std::optional<QString>& home = realHomeDirectory());

    // Absent when there is no path file or it holds only white space; throws std::system_error
    // when the file exists but cannot be read as UTF-8 text.
    static std::optional<QString> readStoragePath(const std::optional<QString>& home = realHomeDirectory());
};

} // namespace quorva

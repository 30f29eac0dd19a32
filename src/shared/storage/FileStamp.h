#pragma once

#include <QtGlobal>

#include <optional>

namespace quorva {

// What the store last saw of one file. Modification times keep nanoseconds: two writes of the same
// size within one millisecond must still tell apart. The inode number changes with every atomic
// replacement, which covers file systems whose clock is coarser than the writes.
struct FileStamp {
    qint64 mtimeNanoseconds = 0;
    qint64 size = 0;
    quint64 inode = 0;
    // Non-zero when the file's attributes could not be read for another reason than its absence;
    // such a file is neither usable nor missing.
    int statError = 0;

    static FileStamp unexaminable(int errorNumber) {
        FileStamp stamp;
        stamp.statError = errorNumber;
        return stamp;
    }
    bool isExaminable() const { return statError == 0; }

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamps of a month's document and its recovery copy.
struct MonthStamp {
    std::optional<FileStamp> primary;
    std::optional<FileStamp> recovery;

    static MonthStamp absent() { return {}; }
    bool isAbsent() const { return !primary && !recovery; }

    friend bool operator==(const MonthStamp&, const MonthStamp&) = default;
};

} // namespace quorva

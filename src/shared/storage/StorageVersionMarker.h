#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace quorva {

// The storage format version this build writes into every data folder.
inline constexpr std::int64_t currentStorageVersion = 1;

// ".quorva-version" in the data folder: the storage format version in decimal and a line feed.
// A marker from a newer format, or one that does not read, is never overwritten.
class StorageVersionMarker {
public:
    StorageVersionMarker() = delete;

    static const QString filename;

    class Status {
    public:
        enum class Kind { Present, Absent, Unreadable };

        static Status present(std::int64_t version) { return Status(Kind::Present, version); }
        static Status absent() { return Status(Kind::Absent, 0); }
        static Status unreadable() { return Status(Kind::Unreadable, 0); }

        Kind kind() const { return m_kind; }
        // Meaningful only for Kind::Present.
        std::int64_t version() const { return m_version; }

        bool operator==(const Status& other) const {
            return m_kind == other.m_kind && (m_kind != Kind::Present || m_version == other.m_version);
        }

    private:
        Status(Kind kind, std::int64_t version) : m_kind(kind), m_version(version) {}
        Kind m_kind;
        std::int64_t m_version;
    };

    class WriteError : public std::exception {
    public:
        enum class Kind { NewerVersion, Unreadable };

        static WriteError newerVersion(std::int64_t version) {
            return WriteError(Kind::NewerVersion, version);
        }
        static WriteError unreadable() { return WriteError(Kind::Unreadable, 0); }

        Kind kind() const { return m_kind; }
        std::int64_t version() const { return m_version; }
        QString description() const { return QString::fromStdString(m_message); }
        const char* what() const noexcept override { return m_message.c_str(); }

        bool operator==(const WriteError& other) const {
            return m_kind == other.m_kind && (m_kind != Kind::NewerVersion || m_version == other.m_version);
        }

    private:
        WriteError(Kind kind, std::int64_t version);
        Kind m_kind;
        std::int64_t m_version;
        std::string m_message;
    };

    // Never fails: every reading problem is Kind::Unreadable.
    static Status status(const QString& dataFolder);

    // Creates the folder when missing and writes the current version unless the marker already
    // names it. Throws WriteError, or the std::system_error of the folder creation or the write.
    static void writeCurrent(const QString& dataFolder);
};

} // namespace quorva

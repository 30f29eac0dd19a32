#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

#include "shared/storage/DirectoryWatch.h"

namespace quorva {

// Announces that the data files of one folder changed on disk: the tags document, the month
// documents and their recovery copies, whoever wrote them, and the copies of them that sync
// services leave beside them. It watches the folder, its records folder and each year's folder (not
// the image folders), and follows year folders as they come.
//
// A burst of events (a file written and renamed into place) is announced once, a moment after it
// began. Where the folder lies on a file system that does not report what other machines write to
// it (a network share, a FUSE mount), or cannot be watched at all, it says it is not watching, and
// the caller keeps polling. Main thread only.
class DataFolderWatch : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds settleTime{150};

    explicit DataFolderWatch(QString folder, QObject* parent = nullptr);

    // Starts watching, or watches again what went and came back; whether the whole folder is watched.
    bool start();
    bool isWatching() const { return m_watching; }
    const QString& folder() const { return m_folder; }

    // Whether the kernel reports, on the file system holding `path`, the changes other machines make.
    static bool reportsEveryChange(const QString& path);

signals:
    void changed();
    void watchingChanged(bool watching);

private:
    void noteChange(const QString& folder, const QString& entry);
    void setWatching(bool watching);

    QString m_folder;
    QString m_records;
    DirectoryWatch m_watch;
    QTimer m_settle;
    bool m_watching = false;
};

} // namespace quorva

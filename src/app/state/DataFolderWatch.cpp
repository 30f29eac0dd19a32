#include "app/state/DataFolderWatch.h"

#include "shared/storage/DataFolderLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/vfs.h>

#include <algorithm>
#include <array>

namespace quorva {

DataFolderWatch::DataFolderWatch(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_records(DataFolderLayout(m_folder).recordsPath()) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleTime);
    connect(&m_settle, &QTimer::timeout, this, &DataFolderWatch::changed);
    connect(&m_watch, &DirectoryWatch::changed, this, &DataFolderWatch::noteChange);
    connect(&m_watch, &DirectoryWatch::lost, this, [this](const QString& folder) {
        // A year or the records folder removed is a change like any other; the data folder gone
        // leaves nothing watched until it is back.
        if (folder == m_folder)
            setWatching(false);
        noteChange(folder, QString());
    });
}

bool DataFolderWatch::start() {
    bool watching = reportsEveryChange(m_folder) && m_watch.watch(m_folder);
    if (watching && QFileInfo(m_records).isDir()) {
        watching = m_watch.watch(m_records);
        const QStringList years = QDir(m_records).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& year : years) {
            if (!watching)
                break;
            watching = m_watch.watch(m_records + QLatin1Char('/') + year);
        }
    }
    setWatching(watching);
    return watching;
}

void DataFolderWatch::noteChange(const QString& folder, const QString& entry) {
    // A records or year folder made after the start is watched from now on.
    const bool newFolder =
        (folder == m_folder && entry == QFileInfo(m_records).fileName()) || folder == m_records;
    if (newFolder && m_watching)
        start();
    if (!m_settle.isActive())
        m_settle.start();
}

void DataFolderWatch::setWatching(bool watching) {
    if (watching == m_watching)
        return;
    m_watching = watching;
    emit watchingChanged(watching);
}

bool DataFolderWatch::reportsEveryChange(const QString& path) {
    struct statfs info {};
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Network and user-space file systems: what another machine or the user-space server changes
    // raises no event here.
    constexpr std::array<unsigned long, 10> unreported{
        0x6969,     // NFS
        0x517B,     // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x65735546, // FUSE
        0x73757245, // Coda
        0x5346414F, // AFS
        0x00C36400, // Ceph
        0x01021997, // 9P
        0x564C,     // NCP
    };
    const auto type = static_cast<unsigned long>(info.f_type);
    return std::find(unreported.begin(), unreported.end(), type) == unreported.end();
}

} // namespace quorva

#include "shared/storage/CLIConfigService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <system_error>

using quorva::CLIConfigService;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(CLIConfigService, PathFileLivesInLibraryApplicationSupportOfTheHomeFolder) {
    EXPECT_EQ(CLIConfigService::configDirectory(QString("/home/ann")),
              QString("/home/ann/Library/Application Support/quorva"));
    EXPECT_EQ(CLIConfigService::storagePathFile(QString("/home/ann")),
              QString("/home/ann/Library/Application Support/quorva/storage-path.txt"));
}

TEST(CLIConfigService, RealHomeComesFromThePasswordDatabaseNotTheEnvironment) {
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/nonexistent-home-from-environment");
    const auto home = CLIConfigService::realHomeDirectory();
    qputenv("HOME", saved);
    ASSERT_TRUE(home.has_value());
    EXPECT_NE(*home, QString("/nonexistent-home-from-environment"));
}

TEST(CLIConfigService, WithoutAHomeFolderTheApplicationDataFolderIsUsed) {
    const QString folder = CLIConfigService::configDirectory(std::nullopt);
    EXPECT_TRUE(folder.endsWith("/quorva")) << folder.toStdString();
    EXPECT_FALSE(folder.contains("Library/Application Support"));
}

TEST(CLIConfigService, FileHoldsExactlyThePathWithoutALineFeed) {
    const QStringList folders{"/Volumes/Data/Quorva", "/Users/ann/My Data/Zeiterfassung Ärger",
                              "/Volumes/Data/Quorva/"};
    const QStringList expected{"/Volumes/Data/Quorva", "/Users/ann/My Data/Zeiterfassung Ärger",
                               "/Volumes/Data/Quorva"};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QTemporaryDir home;
        CLIConfigService::writeStoragePath(folders[i], home.path());
        EXPECT_EQ(readFile(home.path() + "/Library/Application Support/quorva/storage-path.txt"),
                  expected[i].toUtf8());
        EXPECT_EQ(CLIConfigService::readStoragePath(home.path()), expected[i]);
    }
}

TEST(CLIConfigService, SecondWriteReplacesTheFirst) {
    QTemporaryDir home;
    CLIConfigService::writeStoragePath("/data/first/folder/with/a/long/name", home.path());
    CLIConfigService::writeStoragePath("/data/b", home.path());
    EXPECT_EQ(readFile(CLIConfigService::storagePathFile(home.path())), QByteArray("/data/b"));
}

TEST(CLIConfigService, ReadingToleratesSurroundingWhiteSpace) {
    for (const QByteArray& content : {QByteArray("/data/q\n"), QByteArray("  /data/q \r\n\n")}) {
        QTemporaryDir home;
        writeFile(CLIConfigService::storagePathFile(home.path()), content);
        EXPECT_EQ(CLIConfigService::readStoragePath(home.path()), QString("/data/q"));
    }
}

TEST(CLIConfigService, MissingOrBlankFileReadsAsAbsent) {
    QTemporaryDir home;
    EXPECT_EQ(CLIConfigService::readStoragePath(home.path()), std::nullopt);
    writeFile(CLIConfigService::storagePathFile(home.path()), "");
    EXPECT_EQ(CLIConfigService::readStoragePath(home.path()), std::nullopt);
    writeFile(CLIConfigService::storagePathFile(home.path()), " \n\t");
    EXPECT_EQ(CLIConfigService::readStoragePath(home.path()), std::nullopt);
}

TEST(CLIConfigService, FileThatIsNotUtf8Throws) {
    QTemporaryDir home;
    writeFile(CLIConfigService::storagePathFile(home.path()), "/data/\xff\xfe");
    EXPECT_THROW(CLIConfigService::readStoragePath(home.path()), std::system_error);
}

TEST(CLIConfigService, FolderThatCannotBeCreatedThrowsAndWritesNothing) {
    QTemporaryDir home;
    writeFile(home.path() + "/Library", "a file where a folder belongs");
    EXPECT_THROW(CLIConfigService::writeStoragePath("/data/q", home.path()), std::system_error);
    EXPECT_EQ(readFile(home.path() + "/Library"), QByteArray("a file where a folder belongs"));
}

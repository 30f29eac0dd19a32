/*
 * Checks the small text file that tells where the data folder lies: its place, its exact content,
 * and how it is read, replaced and taken over from an older location. The tests pass in a pair of
 * folders, the data home and the home folder, so that reads and writes stay within a temporary
 * directory. Only the test of the standard places goes through environment variables, which it
 * puts back afterwards. Reading distinguishes three outcomes: a path, nothing for a missing or
 * blank file, and an exception for content that cannot be decoded.
 */
#include "shared/storage/CLIConfigService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <system_error>

#include "support/Files.h"

using quorva::CLIConfigService;

namespace {

using quorva::test::readFile;
using quorva::test::writeFile;

} // namespace

// A home folder of the test's own with the data folder at its usual place.
CLIConfigService::Places placesIn(const QTemporaryDir& home) {
    // The data home comes first and the home folder second. Nothing is created here, so in a fresh
    // home the first write has to make the folders itself.
    return {home.path() + "/.local/share", home.path()};
}

TEST(CLIConfigService, PathFileLivesInTheQuorvaFolderOfTheDataHome) {
    // These folders need not exist, because the two functions only put the path together.
    const CLIConfigService::Places places{"/home/ann/.local/share", "/home/ann"};
    EXPECT_EQ(CLIConfigService::configDirectory(places), QString("/home/ann/.local/share/quorva"));
    EXPECT_EQ(CLIConfigService::storagePathFile(places),
              QString("/home/ann/.local/share/quorva/storage-path.txt"));
}

TEST(CLIConfigService, StandardPlacesFollowHomeAndXdgDataHome) {
    QTemporaryDir root;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // The environment belongs to the whole process, so it is restored on any way out of the test.
    // A null value means XDG_DATA_HOME was not set, and it is then unset again, because setting it
    // to an empty text would be a different state.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        if (savedData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedData);
    });
    qputenv("HOME", QFile::encodeName(root.path()));
    qunsetenv("XDG_DATA_HOME");
    // Without an argument the standard places are used. With XDG_DATA_HOME unset the data home
    // falls back to .local/share below HOME.
    EXPECT_EQ(CLIConfigService::storagePathFile(), root.path() + "/.local/share/quorva/storage-path.txt");
    EXPECT_EQ(CLIConfigService::Places::standard().home, root.path());
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data"));
    // The second answer differs from the first within one process, so the environment must be
    // looked up at each call and not remembered.
    EXPECT_EQ(CLIConfigService::storagePathFile(), root.path() + "/data/quorva/storage-path.txt");
}

TEST(CLIConfigService, WithoutADataFolderNoPathFileIsKept) {
    const CLIConfigService::Places places{QString(), "/home/ann"};
    EXPECT_TRUE(CLIConfigService::storagePathFile(places).isEmpty());
    // Reading treats the missing folder as no setting, while writing has to throw, because
    // otherwise the caller would believe the path had been stored.
    EXPECT_EQ(CLIConfigService::readStoragePath(places), std::nullopt);
    EXPECT_THROW(CLIConfigService::writeStoragePath("/data/q", places), std::system_error);
}

TEST(CLIConfigService, FileHoldsExactlyThePathWithoutALineFeed) {
    // The cases are a plain path, one with a blank and a letter outside ASCII, and one with a
    // trailing slash, which is dropped on writing.
    const QStringList folders{"/Volumes/Data/Quorva", "/Users/ann/My Data/Zeiterfassung Ärger",
                              "/Volumes/Data/Quorva/"};
    const QStringList expected{"/Volumes/Data/Quorva", "/Users/ann/My Data/Zeiterfassung Ärger",
                               "/Volumes/Data/Quorva"};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // A new home for each pass keeps the file of the previous one from hiding a write that did
        // nothing.
        QTemporaryDir home;
        CLIConfigService::writeStoragePath(folders[i], placesIn(home));
        // The raw bytes are compared, so an added line feed or an encoding other than UTF-8 would
        // show. Reading back alone would not reveal the line feed, since reading trims it.
        EXPECT_EQ(readFile(home.path() + "/.local/share/quorva/storage-path.txt"), expected[i].toUtf8());
        EXPECT_EQ(CLIConfigService::readStoragePath(placesIn(home)), expected[i]);
    }
}

TEST(CLIConfigService, SecondWriteReplacesTheFirst) {
    QTemporaryDir home;
    // The first path is the longer one on purpose. Overwriting without cutting the file would
    // leave "/data/birst/folder/with/a/long/name".
    CLIConfigService::writeStoragePath("/data/first/folder/with/a/long/name", placesIn(home));
    CLIConfigService::writeStoragePath("/data/b", placesIn(home));
    EXPECT_EQ(readFile(CLIConfigService::storagePathFile(placesIn(home))), QByteArray("/data/b"));
}

TEST(CLIConfigService, ReadingToleratesSurroundingWhiteSpace) {
    // Covers a file edited by hand or by a shell command: blanks before and after the path and
    // either kind of line ending are removed.
    for (const QByteArray& content : {QByteArray("/data/q\n"), QByteArray("  /data/q \r\n\n")}) {
        QTemporaryDir home;
        writeFile(CLIConfigService::storagePathFile(placesIn(home)), content);
        EXPECT_EQ(CLIConfigService::readStoragePath(placesIn(home)), QString("/data/q"));
    }
}

TEST(CLIConfigService, MissingOrBlankFileReadsAsAbsent) {
    QTemporaryDir home;
    // The same answer is expected at three stages: no file, a file of zero bytes, and one with
    // nothing but white space.
    EXPECT_EQ(CLIConfigService::readStoragePath(placesIn(home)), std::nullopt);
    writeFile(CLIConfigService::storagePathFile(placesIn(home)), "");
    EXPECT_EQ(CLIConfigService::readStoragePath(placesIn(home)), std::nullopt);
    writeFile(CLIConfigService::storagePathFile(placesIn(home)), " \n\t");
    EXPECT_EQ(CLIConfigService::readStoragePath(placesIn(home)), std::nullopt);
}

TEST(CLIConfigService, FileThatIsNotUtf8Throws) {
    QTemporaryDir home;
    // The bytes FF and FE never occur in UTF-8. Such a file must not pass as absent or as a path
    // with substituted characters.
    writeFile(CLIConfigService::storagePathFile(placesIn(home)), "/data/\xff\xfe");
    EXPECT_THROW(CLIConfigService::readStoragePath(placesIn(home)), std::system_error);
}

TEST(CLIConfigService, FolderThatCannotBeCreatedThrowsAndWritesNothing) {
    QTemporaryDir home;
    // A plain file where the folder should be makes creating the folder fail. It must come through
    // the failed write unchanged.
    writeFile(home.path() + "/.local/share/quorva", "a file where a folder belongs");
    EXPECT_THROW(CLIConfigService::writeStoragePath("/data/q", placesIn(home)), std::system_error);
    EXPECT_EQ(readFile(home.path() + "/.local/share/quorva"), QByteArray("a file where a folder belongs"));
}

TEST(CLIConfigService, AnEarlierVersionsFileIsReadOnceAndMoved) {
    QTemporaryDir home;
    // The older location lies below the home folder and not the data home, which is why the places
    // carry both.
    const QString earlier = home.path() + "/Library/Application Support/quorva/storage-path.txt";
    writeFile(earlier, "/data/old");
    // A read has side effects here: it returns the old path, writes it to the current place and
    // removes the old file together with the folders left empty. The second read below is answered
    // from the current place.
    EXPECT_EQ(CLIConfigService::readStoragePath(placesIn(home)), QString("/data/old"));
    EXPECT_EQ(readFile(CLIConfigService::storagePathFile(placesIn(home))), QByteArray("/data/old"));
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Library")) << "the folders that held only the file go too";
    EXPECT_EQ(CLIConfigService::readStoragePath(placesIn(home)), QString("/data/old"));
}

TEST(CLIConfigService, WritingRemovesAnEarlierVersionsFileButNotItsNeighbours) {
    QTemporaryDir home;
    const QString earlier = home.path() + "/Library/Application Support/quorva/storage-path.txt";
    writeFile(earlier, "/data/old");
    writeFile(home.path() + "/Library/Application Support/other/keep.txt", "another program's");
    // Writing does not carry the old path over, it only clears it away. The folder quorva is empty
    // then and goes too, while Application Support stays because another program's folder is still
    // in it.
    CLIConfigService::writeStoragePath("/data/new", placesIn(home));
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Library/Application Support/quorva"));
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/Library/Application Support/other/keep.txt"));
    EXPECT_EQ(CLIConfigService::readStoragePath(placesIn(home)), QString("/data/new"));
}

TEST(CLIConfigService, ACurrentFileWinsOverAnEarlierOne) {
    QTemporaryDir home;
    // With both files present the current one decides, so a leftover old file cannot bring back an
    // outdated path.
    writeFile(home.path() + "/Library/Application Support/quorva/storage-path.txt", "/data/old");
    writeFile(CLIConfigService::storagePathFile(placesIn(home)), "/data/new");
    EXPECT_EQ(CLIConfigService::readStoragePath(placesIn(home)), QString("/data/new"));
}

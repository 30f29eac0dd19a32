/*
 * Checks how the folder for tracking data is chosen, remembered in the settings, and published in
 * a path file that other programs read. A test builds a manager with start(), and calling start()
 * again over the same settings stands for the next launch of the program. Results are read from
 * outside the manager as well: the settings keys, the folders on disk, the version marker inside
 * them, and the path that publishedPath() reads back. Settings and folders lie below one temporary
 * directory that belongs to the test.
 */
#include "shared/tracking/StorageLocationManager.h"

#include "shared/storage/CLIConfigService.h"
#include "shared/storage/StorageVersionMarker.h"
#include "shared/tracking/StorageLocationError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorva;

namespace {

// A home folder, a documents folder and user settings of the test's own.
class LocationManager : public testing::Test {
protected:
    // Declared first because the paths below are computed from it while the fixture is built; it
    // is therefore also destroyed last, after the settings whose file lies in it.
    QTemporaryDir root;
    QString home = root.filePath("home");
    QString documents = root.filePath("home/Documents");
    // Shared by the managers a test starts one after another, so what one of them stores is what
    // the next one finds.
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(root.filePath("settings.conf"), QSettings::IniFormat);
    // Begins empty instead of copying the real process environment, so a manager sees just the
    // variables a test inserts.
    QProcessEnvironment environment;

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(documents)); }

    // The environment and the documents folder are handed over at the moment of the call, so a
    // test that changes them must do so before it starts the manager.
    std::unique_ptr<StorageLocationManager> start() {
        return std::make_unique<StorageLocationManager>(
            settings, QStringList{}, environment, std::make_shared<DefaultStoragePathPublisher>(places()),
            documents);
    }
    // Used for both publishing and reading back, so the two sides agree on where the path file is.
    CLIConfigService::Places places() const { return {home + "/.local/share", home}; }
    std::optional<QString> publishedPath() const { return CLIConfigService::readStoragePath(places()); }
    QString defaultFolder() const { return documents + "/Quorva"; }
    // Creates missing parents too: "Sync/Quorva" makes both folders.
    QString makeFolder(const QString& name) const {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    }
};

} // namespace

TEST_F(LocationManager, FirstStartLeavesTheDefaultFolderUncreatedUntilItIsChosen) {
    const auto manager = start();
    EXPECT_FALSE(manager->hasSelectedLocation());
    // The manager can already name the folder it would use, although nothing exists there and no
    // path has been published.
    EXPECT_EQ(manager->storageURL(), defaultFolder());
    EXPECT_FALSE(QFileInfo::exists(defaultFolder()));
    EXPECT_EQ(publishedPath(), std::nullopt);

    // Choosing the default performs the steps the start held back: the folder is created, marked
    // with version 1 and published.
    manager->useDefaultLocation();
    EXPECT_TRUE(QFileInfo(defaultFolder()).isDir());
    EXPECT_EQ(StorageVersionMarker::status(defaultFolder()), StorageVersionMarker::Status::present(1));
    EXPECT_EQ(publishedPath(), std::optional<QString>(defaultFolder()));
}

TEST_F(LocationManager, ChoosingAnotherFolderAtTheFirstStartCreatesNoDefaultFolder) {
    const QString chosen = makeFolder("Sync/Quorva");
    start()->saveBookmark(chosen);
    // A later start, which knows the choice from the settings alone, must not create the default
    // folder either.
    start();
    EXPECT_FALSE(QFileInfo::exists(defaultFolder()));
    EXPECT_EQ(publishedPath(), std::optional<QString>(chosen));
}

TEST_F(LocationManager, ADefaultFolderAlreadyInUseIsPublishedBeforeAnyChoice) {
    // The command line wrote records there before the window was ever opened.
    ASSERT_TRUE(QDir().mkpath(defaultFolder()));
    // The existing folder is enough for the start to mark and publish it, but it does not count as
    // a choice made by the user.
    const auto manager = start();
    EXPECT_FALSE(manager->hasSelectedLocation());
    EXPECT_EQ(StorageVersionMarker::status(defaultFolder()), StorageVersionMarker::Status::present(1));
    EXPECT_EQ(publishedPath(), std::optional<QString>(defaultFolder()));
}

TEST_F(LocationManager, AChosenFolderIsRememberedAcrossStarts) {
    const QString chosen = makeFolder("Sync/Quorva");
    start()->saveBookmark(chosen);
    EXPECT_TRUE(settings->value("hasSelectedStorageLocation").toBool());

    // A new manager over the same settings: the chosen folder has to be opened and published again
    // without another call to saveBookmark().
    const auto next = start();
    EXPECT_TRUE(next->hasSelectedLocation());
    EXPECT_EQ(next->storageURL(), chosen);
    EXPECT_EQ(next->accessedFolder(), std::optional<QString>(chosen));
    EXPECT_EQ(publishedPath(), std::optional<QString>(chosen));
}

TEST_F(LocationManager, TheDefaultChosenExplicitlyStaysChosen) {
    // The flag without a bookmark is how a chosen default looks in the settings: a selection
    // exists, currentURL() is empty, and storageURL() falls back to the default folder.
    settings->setValue("hasSelectedStorageLocation", true);
    const auto manager = start();
    EXPECT_TRUE(manager->hasSelectedLocation());
    EXPECT_EQ(manager->currentURL(), std::nullopt);
    EXPECT_EQ(manager->storageURL(), defaultFolder());
}

TEST_F(LocationManager, ADeletedFolderSendsTheUserBackToTheSetup) {
    const QString chosen = makeFolder("Gone");
    start()->saveBookmark(chosen);
    ASSERT_TRUE(QDir(chosen).removeRecursively());

    const auto manager = start();
    EXPECT_FALSE(manager->hasSelectedLocation());
    EXPECT_EQ(manager->storageURL(), defaultFolder());
    EXPECT_FALSE(settings->value("hasSelectedStorageLocation").toBool());
    // The path stays remembered: the folder may come back.
    EXPECT_EQ(settings->value("storageLocationBookmark").toString(), chosen);
    EXPECT_EQ(manager->unusableChosenFolder(), std::optional<QString>(chosen));
    // The previous start has cleared the flag, so this one must find the missing folder from the
    // remembered path alone.
    EXPECT_EQ(start()->unusableChosenFolder(), std::optional<QString>(chosen))
        << "still missing at the next start";

    // Back (the disk mounted again): it serves once more.
    ASSERT_TRUE(QDir().mkpath(chosen));
    // The return of the folder is noticed at the start, which also sets the flag again, so the
    // user need not choose a second time.
    const auto back = start();
    EXPECT_TRUE(back->hasSelectedLocation());
    EXPECT_EQ(back->storageURL(), chosen);
    EXPECT_EQ(back->unusableChosenFolder(), std::nullopt);
    EXPECT_TRUE(settings->value("hasSelectedStorageLocation").toBool());

    ASSERT_TRUE(QDir(chosen).removeRecursively());
    // Choosing the default while the folder is missing drops the remembered path, so the next
    // start has nothing to report.
    start()->useDefaultLocation();
    EXPECT_EQ(start()->unusableChosenFolder(), std::nullopt);
}

TEST_F(LocationManager, AFolderThatCannotBeCreatedIsNotPublished) {
    // Where the documents folder should be, a file: the data folder cannot be made below it.
    QFile blocker(root.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Must come before start(). defaultFolder() is computed from the same member and so moves
    // below the blocking file as well.
    documents = root.filePath("blocked/Documents");

    const auto manager = start();
    EXPECT_FALSE(QFileInfo::exists(defaultFolder()));
    EXPECT_EQ(publishedPath(), std::nullopt);
    // The folder that failed is the default, not one the user chose, so it is not reported here.
    EXPECT_EQ(manager->unusableChosenFolder(), std::nullopt);
}

TEST_F(LocationManager, ASandboxedProcessWritesNoPathFileButStillTheMarker) {
    // Has to be in the environment before start(), since the manager is given its environment when
    // it is built.
    environment.insert("APP_SANDBOX_CONTAINER_ID", "");
    const auto manager = start();
    EXPECT_TRUE(manager->isSandboxed());
    manager->useDefaultLocation();
    EXPECT_EQ(publishedPath(), std::nullopt);
    EXPECT_EQ(StorageVersionMarker::status(defaultFolder()), StorageVersionMarker::Status::present(1));
}

TEST_F(LocationManager, OnlyTheLatestChosenFolderIsOpen) {
    const auto manager = start();
    int urlChanges = 0;
    QObject::connect(manager.get(), &StorageLocationManager::currentURLChanged,
                     [&urlChanges] { ++urlChanges; });
    const QString first = makeFolder("First");
    const QString second = makeFolder("Second");
    manager->saveBookmark(first);
    manager->saveBookmark(second);
    EXPECT_EQ(manager->accessedFolder(), std::optional<QString>(second));
    // One signal for going from no folder to the first, and one for going from the first to the
    // second.
    EXPECT_EQ(urlChanges, 2);

    // Saving the folder that is already current changes nothing, so the count stays at 2.
    manager->saveBookmark(second);
    EXPECT_EQ(urlChanges, 2);

    try {
        manager->saveBookmark(root.filePath("Missing"));
        FAIL() << "no error";
    } catch (const StorageLocationError& error) {
        EXPECT_EQ(error.kind(), StorageLocationError::Kind::accessDenied);
        EXPECT_EQ(error.errorDescription(), QString("Access to the selected folder was denied"));
    }
    // The refused choice leaves the second folder as the current one, but no folder is held open
    // any longer.
    EXPECT_EQ(manager->currentURL(), std::optional<QString>(second));
    EXPECT_EQ(manager->accessedFolder(), std::nullopt);

    manager->useDefaultLocation();
    EXPECT_EQ(manager->currentURL(), std::nullopt);
    EXPECT_TRUE(manager->hasSelectedLocation());
    // The bookmark is removed while the selection stays, the same state as a default chosen
    // explicitly.
    EXPECT_FALSE(settings->contains("storageLocationBookmark"));
    EXPECT_EQ(publishedPath(), std::optional<QString>(defaultFolder()));
}

TEST_F(LocationManager, AFolderThatCannotBeWrittenIsRefusedWhenChosen) {
    const QString chosen = makeFolder("Chosen");
    const auto manager = start();
    // A working choice is saved first, so the end of the test can tell that the refusal left it in
    // place.
    manager->saveBookmark(chosen);
    const QString locked = makeFolder("Locked");
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // The superuser writes through permissions; an immutable folder stops even it.
    if (QFileInfo(locked).isWritable())
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked});
    // Runs on every way out, the skip included. The immutable flag has to go first: while it is
    // set, the permissions cannot be changed and the temporary directory cannot be removed.
    const auto unlock = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (QFileInfo(locked).isWritable())
        GTEST_SKIP() << "no way to make a folder unwritable here";

    try {
        manager->saveBookmark(locked);
        FAIL() << "a folder that cannot take a single file was accepted";
    } catch (const StorageLocationError& error) {
        EXPECT_EQ(error.kind(), StorageLocationError::Kind::accessDenied);
    }
    // The check comes before anything is stored or published, so the manager, the settings and the
    // path file still agree on the earlier folder.
    EXPECT_EQ(manager->storageURL(), chosen);
    EXPECT_EQ(settings->value("storageLocationBookmark").toString(), chosen);
    EXPECT_EQ(publishedPath(), std::optional<QString>(chosen));
}

TEST_F(LocationManager, ANewerVersionMarkerIsLeftAloneAndTheFolderStillServes) {
    QDir().mkpath(defaultFolder());
    QFile marker(defaultFolder() + "/.quorva-version");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("7\n");
    marker.close();
    // The start neither lowers the marker from 7 to its own version 1 nor holds back the path.
    const auto manager = start();
    EXPECT_EQ(StorageVersionMarker::status(defaultFolder()), StorageVersionMarker::Status::present(7));
    EXPECT_EQ(publishedPath(), std::optional<QString>(defaultFolder()));
}

TEST_F(LocationManager, AFolderNotYetCreatedIsAccessibleWhenItsParentIsWritable) {
    const auto manager = start();
    manager->saveBookmark(makeFolder("Parent"));
    // The chosen folder itself is removed here, despite its name; the writable parent that remains
    // is the temporary directory.
    ASSERT_TRUE(QDir(manager->storageURL()).removeRecursively());
    EXPECT_TRUE(manager->isCurrentLocationAccessible());
}

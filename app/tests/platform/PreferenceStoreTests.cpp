/*
 * Writes typed values to the SQLite-backed preference store and reads them back, often through a
 * second store on the same folder, to tell committed values from pending ones. Changes are visible
 * to their own store at once but reach the file on save or when the store closes. The last tests
 * damage the database and block its write lock, and check that the store starts afresh in the
 * first case and keeps its changes in the second.
 */
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"

#include <QFile>
#include <sqlite3.h>

using namespace Tavelo;
using Tavelo::Testing::RuntimeFixture;

namespace {

using PreferenceStoreTest = RuntimeFixture;

TEST_F(PreferenceStoreTest, ValuesOfEachKindSurviveSaveAndReopen) {
    prefs->setInt("width", 512);
    prefs->setFloat("cfg", 7.5f);
    prefs->setString("promptHistory", QStringLiteral("[\"a cat\",\"ünïcode ✓\"]"));
    prefs->setString("empty", QString());
    ASSERT_TRUE(prefs->save());
    reopenPreferences();
    EXPECT_EQ(prefs->getInt("width"), 512);
    EXPECT_EQ(prefs->getFloat("cfg"), 7.5f);
    EXPECT_EQ(prefs->getString("promptHistory"), QStringLiteral("[\"a cat\",\"ünïcode ✓\"]"));
    EXPECT_TRUE(prefs->hasKey("empty"));
    // A null string is stored as a value of its own, so it reads back as empty text and not as the
    // default.
    EXPECT_EQ(prefs->getString("empty", "default"), "");
}

TEST_F(PreferenceStoreTest, AMissingKeyOrOneOfAnotherKindReadsAsTheDefault) {
    prefs->setString("name", "x");
    prefs->setInt("count", 3);
    EXPECT_EQ(prefs->getInt("missing", 42), 42);
    EXPECT_EQ(prefs->getInt("name", 7), 7);
    // Numbers are not converted between kinds: the stored integer 3 asked for as a float gives the
    // default 1.5, not 3.0.
    EXPECT_EQ(prefs->getFloat("count", 1.5f), 1.5f);
    EXPECT_EQ(prefs->getString("count", "d"), "d");
    // Overwriting with another kind replaces the value.
    prefs->setFloat("count", 0.25f);
    EXPECT_EQ(prefs->getInt("count", -1), -1);
    EXPECT_EQ(prefs->getFloat("count"), 0.25f);
}

TEST_F(PreferenceStoreTest, UnsavedWritesAreLostButSavedDeletesStick) {
    prefs->setInt("kept", 1);
    prefs->setInt("deleted", 2);
    prefs->save();
    prefs->deleteKey("deleted");
    // The delete shows in this store before it is saved. The save that follows takes it to the
    // file.
    EXPECT_FALSE(prefs->hasKey("deleted"));
    prefs->save();
    // This write is still pending when the second store opens. Closing prefs first would save it
    // and defeat the test.
    prefs->setInt("unsaved", 3);

    // A second store on the same file sees only what was committed.
    PreferenceStore other(dataDir.path());
    EXPECT_EQ(other.getInt("kept"), 1);
    EXPECT_FALSE(other.hasKey("deleted"));
    EXPECT_FALSE(other.hasKey("unsaved"));
}

TEST_F(PreferenceStoreTest, DeleteAllThenWritesKeepsOnlyTheNewWrites) {
    prefs->setInt("a", 1);
    prefs->setInt("b", 2);
    prefs->save();
    prefs->deleteAll();
    prefs->setInt("c", 3);
    // One save carries both the deletion and the later write, so they must be applied in the order
    // they were made, or "c" would be lost too.
    prefs->save();
    reopenPreferences();
    EXPECT_FALSE(prefs->hasKey("a"));
    EXPECT_FALSE(prefs->hasKey("b"));
    EXPECT_EQ(prefs->getInt("c"), 3);
}

TEST_F(PreferenceStoreTest, TheStoreSavesPendingWritesWhenItCloses) {
    prefs->setString("lastLoginData", "{}");
    // There is no explicit save before this, so the value can only come from the save made as the
    // old store is destroyed.
    reopenPreferences();
    EXPECT_EQ(prefs->getString("lastLoginData"), "{}");
}

TEST_F(PreferenceStoreTest, ACorruptDatabaseIsMovedAsideAndAFreshOneStarted) {
    // The store is closed before its file is overwritten, so that no open connection or late save
    // touches the damaged copy.
    prefs.reset();
    const QString file = dataDir.filePath(PreferenceStore::FILE_NAME);
    // SQLite keeps its write-ahead log and shared memory index beside the database. They are
    // removed so that the damaged main file stands alone.
    QFile::remove(file + "-wal");
    QFile::remove(file + "-shm");
    {
        // The block closes the file, so its bytes are written out before the store opens it.
        QFile corrupt(file);
        ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        corrupt.write(QByteArray(4096, 'x'));
    }
    // The copy put aside is named after the injected clock's time, in UTC.
    Dates::setClock([] { return QDateTime({2026, 1, 2}, {3, 4, 5, 6}, Qt::UTC); });
    Log::Capture log;
    prefs = std::make_unique<PreferenceStore>(dataDir.path());
    // The injected clock is cleared before the first ASSERT, which could otherwise leave the test
    // early with the time still fixed.
    Dates::setClock({});
    ASSERT_EQ(log.texts(Log::Level::Warning).size(), 1);
    EXPECT_TRUE(log.texts(Log::Level::Warning)
                    .first()
                    .startsWith("PreferenceStore: " + file + " could not be read"));
    const QStringList aside = QDir(dataDir.path()).entryList({"prefs.sqlite.corrupt-*"});
    // The suffix is the date, the time and three digits of milliseconds: 2 January 2026,
    // 03:04:05.006 becomes 20260102-030405-006.
    ASSERT_EQ(aside, QStringList{"prefs.sqlite.corrupt-20260102-030405-006"});
    EXPECT_EQ(QFile(dataDir.filePath(aside.first())).size(), 4096);

    prefs->setInt("fresh", 1);
    EXPECT_TRUE(prefs->save());
    reopenPreferences();
    EXPECT_EQ(prefs->getInt("fresh"), 1);
}

TEST_F(PreferenceStoreTest, AFailedSaveKeepsTheChangesPending) {
    prefs->setInt("value", 1);
    // Another connection holds the write lock, so the save cannot commit.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(prefs->filePath()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other, 0);
    {
        Log::Capture log;
        // SQLite allows one writer at a time, so this save has to fail while the other connection
        // holds its transaction.
        EXPECT_FALSE(prefs->save());
        EXPECT_EQ(log.texts(Log::Level::Error).size(), 1);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Nothing is set again between the two saves, so success here followed by a correct read shows
    // that the failed save kept the change.
    EXPECT_TRUE(prefs->save());
    reopenPreferences();
    EXPECT_EQ(prefs->getInt("value"), 1);
}

} // namespace

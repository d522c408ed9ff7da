/*
 * Fills a hash from an SQLite table once, when the store is built, and answers every getter from
 * that hash. Setters and deletions change the hash at once and note the change as pending; save()
 * writes the pending changes in one transaction, and the destructor calls it a last time. Database
 * owns the connection and its prepared statements and keeps the text of the last error for the
 * store to log.
 */
#include "platform/PreferenceStore.h"

#include "platform/Dates.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace Tavelo {

namespace {
// The store built last; instance() hands it out without owning it.
PreferenceStore* current = nullptr;

// SQLite leaves the handle null when it cannot allocate one, so there is no connection to ask.
QString sqliteError(sqlite3* db) {
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}
} // namespace

// The SQLite side: one table of (key, value) where the value's SQLite type
// (INTEGER, REAL, TEXT) is the preference's kind.
struct PreferenceStore::Database {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    // Text of the latest failure. Success does not clear it, so it means something only after a
    // call has returned false.
    QString error;

    ~Database() { close(); }

    void close() {
        // Statements go first, as sqlite3_close refuses a connection that still has some. All
        // three calls accept null, and the pointers are reset, so the destructor can run this
        // again after an explicit close.
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        sqlite3_close(db);
        upsert = remove = nullptr;
        db = nullptr;
    }

    bool exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        error = QString::fromUtf8(message ? message : sqlite3_errstr(sqlite3_errcode(db)));
        // SQLite allocated the message, so it must be freed here, after the copy into error.
        sqlite3_free(message);
        return false;
    }

    bool prepare(const char* sql, sqlite3_stmt** statement) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) ==
            SQLITE_OK)
            return true;
        error = sqliteError(db);
        return false;
    }

    // Opens the file and reads every value into `values`; false with `error`
    // set when the file is not a readable preference database.
    bool open(const QString& file, QHash<QString, QVariant>& values) {
        // Even a failed open can leave a handle behind; it serves for the error text and is
        // released by close().
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            error = sqliteError(db);
            return false;
        }
        // Only another process on the same file (a second app instance) can hold
        // the lock; waiting long for it would freeze the app.
        sqlite3_busy_timeout(db, 250);
        // secure_delete zeroes the pages an overwritten value leaves behind, so
        // a value rewritten to drop a secret does not linger in the file; the
        // log itself is folded back and removed when the store closes.
        if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=ON;"
                  "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT "
                  "ROWID;"))
            return false;
        sqlite3_stmt* select = nullptr;
        if (!prepare("SELECT key, value FROM prefs", &select))
            return false;
        int step;
        // Only SQLITE_DONE means that every row was read. Another result ends the loop as an
        // error, with the rows read so far already in values.
        while ((step = sqlite3_step(select)) == SQLITE_ROW) {
            const auto key =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
            switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER:
                values.insert(key, int(sqlite3_column_int64(select, 1)));
                break;
            case SQLITE_FLOAT:
                values.insert(key, float(sqlite3_column_double(select, 1)));
                break;
            default:
                values.insert(key, QString::fromUtf8(reinterpret_cast<const char*>(
                                                         sqlite3_column_text(select, 1)),
                                                     sqlite3_column_bytes(select, 1)));
            }
        }
        sqlite3_finalize(select);
        if (step != SQLITE_DONE) {
            error = sqliteError(db);
            return false;
        }
        // Prepared once and reused by each write() until the store closes.
        return prepare("INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", &upsert) &&
               prepare("DELETE FROM prefs WHERE key = ?1", &remove);
    }

    bool write(const QString& key, const QVariant& value) {
        const QByteArray keyBytes = key.toUtf8();
        // An invalid value marks a deletion: it selects the DELETE statement, which has only the
        // key to bind.
        sqlite3_stmt* statement = value.isValid() ? upsert : remove;
        sqlite3_bind_text(statement, 1, keyBytes.constData(), int(keyBytes.size()),
                          SQLITE_TRANSIENT);
        QByteArray text;
        if (value.typeId() == QMetaType::Int) {
            sqlite3_bind_int(statement, 2, value.toInt());
        } else if (value.typeId() == QMetaType::Float) {
            // The value column has no declared type, so SQLite stores what is bound: 7.0 stays
            // REAL and reads back as a float, not an int. Widening to double loses nothing, and
            // narrowing it on reading gives the same float.
            sqlite3_bind_double(statement, 2, double(value.toFloat()));
        } else if (value.isValid()) {
            text = value.toString().toUtf8();
            sqlite3_bind_text(statement, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        if (!done)
            error = sqliteError(db);
        // Reset after failures too, as SQLite refuses to bind to a statement that is still in
        // progress. The error text is taken first.
        sqlite3_reset(statement);
        return done;
    }
};

// Tries the existing file first. If that fails, the file is moved aside and open() runs once more
// on the same path, now creating an empty database. The store becomes current even when that fails
// too, so getters and setters still work in memory for this run.
PreferenceStore::PreferenceStore(const QString& folder)
    : m_db(std::make_unique<Database>()) {
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QString::fromLatin1(FILE_NAME));
    if (!m_db->open(file, m_values)) {
        const QString reason = m_db->error;
        // The connection has to let go of the file before it is renamed.
        m_db->close();
        // open() may have read some rows before it failed; they must not mix with the fresh store.
        m_values.clear();
        const QString aside = file + QStringLiteral(".corrupt-") +
                              Dates::format(Dates::utcNow(), QStringLiteral("yyyyMMdd-hhmmss-zzz"));
        QFile::rename(file, aside);
        // SQLite would otherwise find the old log and its index beside the new database of the
        // same name.
        QFile::remove(file + "-wal");
        QFile::remove(file + "-shm");
        Log::warning(QStringLiteral(
                         "PreferenceStore: %1 could not be read (%2); moved it to %3 and started a "
                         "fresh one")
                         .arg(file, reason, aside));
        m_db = std::make_unique<Database>();
        if (!m_db->open(file, m_values))
            Log::error(
                QStringLiteral("PreferenceStore: cannot create %1 (%2); settings will not be kept")
                    .arg(file, m_db->error));
    }
    current = this;
}

PreferenceStore::~PreferenceStore() {
    // Must come before the members are destroyed, since destroying m_db closes the connection.
    save();
    // A store built later may have taken over as current and must stay so.
    if (current == this)
        current = nullptr;
}

PreferenceStore& PreferenceStore::instance() {
    if (!current)
        qFatal("PreferenceStore::instance() called before the store was opened");
    return *current;
}

bool PreferenceStore::exists() {
    return current != nullptr;
}

QString PreferenceStore::filePath() const {
    // Asks SQLite for the path it opened; empty when there is no connection.
    return m_db->db ? QString::fromUtf8(sqlite3_db_filename(m_db->db, "main")) : QString();
}

int PreferenceStore::getInt(const QString& key, int defaultValue) const {
    const auto found = m_values.constFind(key);
    // The stored type must fit exactly and nothing is converted: after setFloat("x", 2.5f),
    // getInt("x", 7) returns 7.
    return found != m_values.cend() && found->typeId() == QMetaType::Int ? found->toInt()
                                                                         : defaultValue;
}

float PreferenceStore::getFloat(const QString& key, float defaultValue) const {
    const auto found = m_values.constFind(key);
    return found != m_values.cend() && found->typeId() == QMetaType::Float ? found->toFloat()
                                                                           : defaultValue;
}

QString PreferenceStore::getString(const QString& key, const QString& defaultValue) const {
    const auto found = m_values.constFind(key);
    return found != m_values.cend() && found->typeId() == QMetaType::QString ? found->toString()
                                                                             : defaultValue;
}

void PreferenceStore::setInt(const QString& key, int value) {
    m_values.insert(key, value);
    // A later change to the same key replaces this one, so save() writes only the last value of
    // each key.
    m_pending.insert(key, value);
}

void PreferenceStore::setFloat(const QString& key, float value) {
    m_values.insert(key, value);
    m_pending.insert(key, value);
}

void PreferenceStore::setString(const QString& key, const QString& value) {
    m_values.insert(key, value);
    m_pending.insert(key, value);
}

bool PreferenceStore::hasKey(const QString& key) const {
    return m_values.contains(key);
}

void PreferenceStore::deleteKey(const QString& key) {
    m_values.remove(key);
    // The null marker is needed because the row may still be in the file; merely dropping the key
    // from m_pending would bring the old value back at the next start.
    m_pending.insert(key, QVariant());
}

void PreferenceStore::deleteAll() {
    m_values.clear();
    // Earlier changes are pointless once the table is emptied. Changes made from now on are
    // collected again and survive: after deleteAll() and setInt("b", 2), save() empties the table
    // and then writes b.
    m_pending.clear();
    m_pendingDeleteAll = true;
}

bool PreferenceStore::save() {
    // With nothing pending no transaction is started, and the result tells whether there is a
    // connection.
    if (!m_db->db || (m_pending.isEmpty() && !m_pendingDeleteAll))
        return m_db->db != nullptr;
    // IMMEDIATE takes the write lock at once, so another process holding it makes this line fail,
    // before any change is written.
    bool ok = m_db->exec("BEGIN IMMEDIATE");
    // Has to run before the pending writes, which were made after deleteAll() and would be lost
    // the other way round.
    if (ok && m_pendingDeleteAll)
        ok = m_db->exec("DELETE FROM prefs");
    for (auto it = m_pending.cbegin(); ok && it != m_pending.cend(); ++it)
        ok = m_db->write(it.key(), it.value());
    // The pending changes are forgotten only after the commit, so any earlier failure keeps them
    // for the next save().
    if (ok && m_db->exec("COMMIT")) {
        m_pending.clear();
        m_pendingDeleteAll = false;
        return true;
    }
    // Copied before the rollback, which overwrites the error if it fails itself, as it does when
    // BEGIN was refused and no transaction is open.
    const QString reason = m_db->error;
    m_db->exec("ROLLBACK");
    Log::error(QStringLiteral("PreferenceStore: saving failed (%1); the changes stay pending")
                   .arg(reason));
    return false;
}

} // namespace Tavelo

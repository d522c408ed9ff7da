#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

namespace Tavelo {

// The persistent key-value store of small settings: ints, floats and strings.
// Reads are served from memory; writes stay pending until save() commits them
// in one transaction, so a crash never leaves a half-written value. The
// database is the SQLite file "prefs.sqlite" (WAL) in the data folder; one
// that cannot be read is moved aside with a warning and a fresh one started.
//
// One instance per run, created by main.cpp (or a test fixture) and reached
// through instance(). Main thread only.
class PreferenceStore {
public:
    static constexpr const char* FILE_NAME = "prefs.sqlite";

    // Opens (or creates) the store in `folder`; becomes instance().
    explicit PreferenceStore(const QString& folder);
    // Commits pending writes.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    static PreferenceStore& instance();
    static bool exists();

    // A key of another kind reads as the default.
    int getInt(const QString& key, int defaultValue = 0) const;
    float getFloat(const QString& key, float defaultValue = 0) const;
    QString getString(const QString& key, const QString& defaultValue = {}) const;
    void setInt(const QString& key, int value);
    void setFloat(const QString& key, float value);
    void setString(const QString& key, const QString& value);

    bool hasKey(const QString& key) const;
    void deleteKey(const QString& key);
    void deleteAll();

    // Commits every pending write in one transaction. False (and an error
    // line) when the database refused it; the values stay pending.
    bool save();

    QString filePath() const;

private:
    struct Database;
    std::unique_ptr<Database> m_db;
    QHash<QString, QVariant> m_values;
    // Keys written or deleted since the last save (a null QVariant: deleted).
    QHash<QString, QVariant> m_pending;
    bool m_pendingDeleteAll = false;
};

} // namespace Tavelo

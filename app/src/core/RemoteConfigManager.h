#pragma once

#include "core/ICloudServiceModule.h"
#include "platform/Routine.h"
#include "platform/Task.h"
#include "platform/cloud/CloudResult.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace Tavelo {

// The remote configuration of this run: fetched once at start-up, then read
// through the typed accessors. Until fetched values are active every key
// reads as "", false or 0. Main thread only.
//
// A fetch that fails is tried again a few times with growing pauses; after
// the last one the values the service already holds become active (none on
// a first start), so start-up goes on.
class RemoteConfigManager : public QObject, public ICloudServiceModule {
    Q_OBJECT
public:
    static constexpr int FETCH_ATTEMPTS = 4;
    static constexpr double FIRST_RETRY_DELAY_SECONDS = 1.0;

    using FetchTask = Task<CloudResult<CloudDone>>;

    // The first one becomes instance(); a second one removes itself.
    explicit RemoteConfigManager(QObject* parent = nullptr);
    ~RemoteConfigManager() override;

    // Null until one has been created.
    static RemoteConfigManager* instance();

    void InitModule() override;
    bool isInitialized() const { return m_initialized; }
    // True once fetched values are active; never cleared.
    bool remoteFetched() const { return m_remoteFetched; }

    // Starts a fetch that always asks the server; the returned task completes
    // on the main thread after FetchComplete has run.
    Task<void> FetchDataAsync();
    void FetchComplete(const FetchTask& fetchTask);

    // Makes `values` what the accessors read and sets remoteFetched().
    void applyFetchedValues(QHash<QString, QString> values);

    // "" for a null key, a key the remote side does not define, or when there
    // is no instance.
    static QString GetValueStr(const QString& key);
    // True exactly for the text "1".
    static bool GetValueBoolean(const QString& key);
    // The text as a decimal integer; 0 when it is not one.
    static int GetValueInt(const QString& key);

private:
    Routine FetchWithRetries();
    void ActivateHeldValues();

    static inline QPointer<RemoteConfigManager> s_instance;
    QHash<QString, QString> m_values;
    bool m_initialized = false;
    bool m_remoteFetched = false;
    bool m_lastFetchSucceeded = false;
};

} // namespace Tavelo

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
// A fetch that fails is tried again a few times with growing pauses (once
// only when the platform did not answer its dependency checks: the back end
// is down, and start-up should not wait for it); after the last one the
// values the service already holds become active (none on a first start), so
// start-up goes on. Fetches then go on every REFETCH_SECONDS until one
// succeeds, and its values replace the held ones.
class RemoteConfigManager : public QObject, public ICloudServiceModule {
    Q_OBJECT
public:
    static constexpr int FETCH_ATTEMPTS = 4;
    static constexpr double FIRST_RETRY_DELAY_SECONDS = 1.0;
    static constexpr double REFETCH_SECONDS = 10.0;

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
    // Whether the last fetch reached the back end and got its values.
    bool lastFetchSucceeded() const { return m_lastFetchSucceeded; }
    // A fetch at once, the background fetches following it while it fails.
    void retryNow();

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

signals:
    // After every fetch, whatever it ended in.
    void fetchEnded();
    // Values from the back end became active after start-up had gone on
    // without them.
    void valuesChanged();

private:
    Routine FetchWithRetries();
    Routine FetchUntilFetched(double firstDelay);
    void ActivateHeldValues();

    static inline QPointer<RemoteConfigManager> s_instance;
    QHash<QString, QString> m_values;
    bool m_initialized = false;
    bool m_remoteFetched = false;
    bool m_lastFetchSucceeded = false;
    // The fetch under activation succeeded after start-up went on without it.
    bool m_valuesArriveLate = false;
};

} // namespace Tavelo

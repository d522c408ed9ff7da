/*
 * Fetches the remote configuration, activates it and copies the active values into m_values, which
 * the static accessors read. InitModule starts FetchWithRetries; if its attempts run out, it
 * activates the held values and hands over to FetchUntilFetched. Both routines await
 * FetchDataAsync, which runs FetchComplete before it completes, so m_lastFetchSucceeded is up to
 * date when they look at it. Activation ends in a later callback, so a successful fetch alone does
 * not mean that the new values can be read yet.
 */
#include "core/RemoteConfigManager.h"

#include "core/CloudServicesManager.h"
#include "core/SingleInstance.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/cloud/CloudPlatform.h"
#include "platform/cloud/CloudTask.h"

namespace Tavelo {

namespace {

using FetchStatus = CloudRemoteConfig::LastFetchStatus;
using FailureReason = CloudRemoteConfig::FetchFailureReason;

QString timeText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace

RemoteConfigManager::RemoteConfigManager(QObject* parent)
    : QObject(parent) {
    claimSingleInstance(s_instance, this);
}

RemoteConfigManager::~RemoteConfigManager() = default;

RemoteConfigManager* RemoteConfigManager::instance() {
    return s_instance;
}

void RemoteConfigManager::InitModule() {
    CloudPlatform::instance().remoteConfig().setDefaults({});
    // Means that the module is up, not that values have arrived; from here on retryNow() has an
    // effect.
    m_initialized = true;
    Engine::instance().startRoutine(this, FetchWithRetries());
    Log::info(QStringLiteral("RemoteConfigManager initialized"), Log::core());
}

Routine RemoteConfigManager::FetchWithRetries() {
    const CloudServicesManager* services = CloudServicesManager::instance();
    // Without a bootstrapper the full number of attempts is used. With one, any status but 0
    // allows a single attempt, including the initial -1 of a check that has not ended.
    const bool platformAnswered = !services || services->dependencyStatus() == 0;
    const int attempts = platformAnswered ? FETCH_ATTEMPTS : 1;
    double retryDelay = FIRST_RETRY_DELAY_SECONDS;
    for (int attempt = 1;; ++attempt) {
        co_await FetchDataAsync();
        if (m_lastFetchSucceeded)
            co_return;
        // Tested before the pause, so giving up costs no extra wait. Four attempts are spaced by
        // 1, 2 and 4 seconds, 7 in all besides the fetches themselves.
        if (attempt == attempts)
            break;
        co_await WaitSeconds{retryDelay};
        retryDelay *= 2;
    }
    Log::warning(QStringLiteral("Remote configuration not fetched after %1 attempts; going on "
                                "with the values held (last fetch time %2)")
                     .arg(attempts)
                     .arg(timeText(CloudPlatform::instance().remoteConfig().info().fetchTime)),
                 Log::core());
    ActivateHeldValues();
    Engine::instance().startRoutine(this, FetchUntilFetched(REFETCH_SECONDS));
}

// Waits firstDelay once and REFETCH_SECONDS before each later fetch. The test comes last, so at
// least one fetch is made even if the previous one had succeeded.
Routine RemoteConfigManager::FetchUntilFetched(double firstDelay) {
    double delay = firstDelay;
    do {
        co_await WaitSeconds{delay};
        co_await FetchDataAsync();
        delay = REFETCH_SECONDS;
    } while (!m_lastFetchSucceeded);
}

void RemoteConfigManager::retryNow() {
    if (!m_initialized)
        return;
    // Ends the routine that is fetching or pausing now; otherwise two loops would go on fetching
    // side by side.
    Engine::instance().stopRoutines(this);
    Engine::instance().startRoutine(this, FetchUntilFetched(0));
}

Task<void> RemoteConfigManager::FetchDataAsync() {
    const FetchTask fetch = cloudTask<CloudDone>(
        [](auto done) { CloudPlatform::instance().remoteConfig().fetch(0, std::move(done)); });
    Task<void> completed;
    QPointer<RemoteConfigManager> self(this);
    fetch.continueWithOnMainThread([self, completed](const FetchTask& task) {
        if (self)
            self->FetchComplete(task);
        // Set even when the manager is gone, so whoever awaits the task is not left hanging.
        completed.setResult();
    });
    return completed;
}

void RemoteConfigManager::FetchComplete(const FetchTask& fetchTask) {
    const CloudResult<CloudDone> result = fetchTask.result();
    if (result.cancelled())
        Log::info(QStringLiteral("Fetch canceled."), Log::core());
    else if (!result.ok())
        Log::info(QStringLiteral("Fetch encountered an error."), Log::core());
    else
        Log::info(QStringLiteral("Fetch completed successfully!"), Log::core());

    const CloudRemoteConfig::FetchInfo info = CloudPlatform::instance().remoteConfig().info();
    // Has to be read before the next line overwrites the flag it looks at.
    const bool wasFailing = !m_lastFetchSucceeded;
    m_lastFetchSucceeded = result.ok() && info.lastFetchStatus == FetchStatus::Success;
    // True only for a success that follows a failure once values have been applied. On a first
    // fetch that succeeds m_remoteFetched is still false, so no late arrival is noted; after the
    // held values were activated, the next success is one.
    m_valuesArriveLate = wasFailing && m_lastFetchSucceeded && m_remoteFetched;
    // Sent before the activation below, so a handler sees the new lastFetchSucceeded() but still
    // reads the old values.
    emit fetchEnded();
    switch (info.lastFetchStatus) {
    case FetchStatus::Success:
        // The flag waits for the activation, so whoever reads after it reads
        // the fetched values.
        ActivateHeldValues();
        break;
    case FetchStatus::Failure:
        if (info.lastFetchFailureReason == FailureReason::Throttled)
            Log::info(QStringLiteral("Fetch throttled until ") + timeText(info.throttledEndTime),
                      Log::core());
        else if (info.lastFetchFailureReason == FailureReason::Error)
            Log::info(QStringLiteral("Fetch failed for unknown reason"), Log::core());
        break;
    case FetchStatus::Pending:
        Log::info(QStringLiteral("Latest Fetch call still pending."), Log::core());
        break;
    }
}

// Serves both a fresh fetch and the fallback after failed ones. The activation's own result is not
// looked at: whatever is active afterwards is copied, and even an empty set raises
// remoteFetched(), so code waiting for it can go on.
void RemoteConfigManager::ActivateHeldValues() {
    const auto activation = cloudTask<bool>(
        [](auto done) { CloudPlatform::instance().remoteConfig().activate(std::move(done)); });
    QPointer<RemoteConfigManager> self(this);
    activation.continueWithOnMainThread([self](const Task<CloudResult<bool>>&) {
        if (!self)
            return;
        CloudRemoteConfig& config = CloudPlatform::instance().remoteConfig();
        QHash<QString, QString> values;
        const auto active = config.activeValues();
        for (auto it = active.begin(); it != active.end(); ++it)
            values.insert(it.key(), it.value());
        // Replaces the whole table, so keys no longer active disappear. It comes before
        // valuesChanged() so that handlers read the new values.
        self->applyFetchedValues(std::move(values));
        // Clears the flag as it is read, so one late arrival is signalled once.
        if (std::exchange(self->m_valuesArriveLate, false))
            emit self->valuesChanged();
        Log::info(QStringLiteral("Remote data loaded and ready (last fetch time %1).")
                      .arg(timeText(config.info().fetchTime)),
                  Log::core());
    });
}

void RemoteConfigManager::applyFetchedValues(QHash<QString, QString> values) {
    m_values = std::move(values);
    m_remoteFetched = true;
}

QString RemoteConfigManager::GetValueStr(const QString& key) {
    // Only a null key is caught here; an empty but non-null key is looked up like any other.
    if (key.isNull() || !s_instance)
        return QStringLiteral("");
    return s_instance->m_values.value(key, QStringLiteral(""));
}

bool RemoteConfigManager::GetValueBoolean(const QString& key) {
    if (key.isNull())
        return false;
    // Other spellings such as "true" or "01" read as false.
    return GetValueStr(key) == QLatin1String("1");
}

int RemoteConfigManager::GetValueInt(const QString& key) {
    if (key.isNull())
        return 0;
    bool ok = false;
    // Text such as "1.5", "0x10" or a number too large for an int fails to convert and gives 0,
    // which a caller cannot tell from a stored "0" or a missing key.
    const int value = GetValueStr(key).toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace Tavelo

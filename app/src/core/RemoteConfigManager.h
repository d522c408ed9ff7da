#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace Tavelo {

// The remote configuration of this run: fetched once at start-up, then read
// through the typed accessors. Until a fetch has completed every key reads as
// the empty text. Main thread only.
class RemoteConfigManager : public QObject {
    Q_OBJECT
public:
    // The first one becomes instance(); a second one removes itself.
    explicit RemoteConfigManager(QObject* parent = nullptr);
    ~RemoteConfigManager() override;

    // Null until one has been created.
    static RemoteConfigManager* instance();

    bool isInitialized() const { return m_initialized; }
    // True once a fetch has completed; never cleared.
    bool remoteFetched() const { return m_remoteFetched; }

    // What a completed fetch delivers: these values become what the accessors
    // read, and remoteFetched() turns true.
    void applyFetchedValues(QHash<QString, QString> values);

    // The current value of `key`; "" for a null key, a key the remote side does
    // not define, or when there is no instance.
    static QString GetValueStr(const QString& key);

private:
    static inline QPointer<RemoteConfigManager> s_instance;
    QHash<QString, QString> m_values;
    bool m_initialized = false;
    bool m_remoteFetched = false;
};

} // namespace Tavelo

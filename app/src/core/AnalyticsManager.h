#pragma once

#include "core/ICloudServiceModule.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace Tavelo {

// The one place that reports usage events. Every event is also written to the
// debug log. Callers reach it through instance(); without one, nothing is sent.
// Events are sent once the module is initialised and the hosted platform
// exists; one that does not reach the service is a warning in the log.
class AnalyticsManager : public QObject, public ICloudServiceModule {
    Q_OBJECT
public:
    static inline const QString EVENT_NS_CONFIG_SUCCESS = QStringLiteral("ns_config_success");
    static inline const QString EVENT_NS_CONFIG_FAILED = QStringLiteral("ns_config_failed");
    static inline const QString EVENT_NS_GENERATE = QStringLiteral("ns_generate");
    static inline const QString EVENT_NS_MODEL_FAV = QStringLiteral("ns_model_fav");
    static inline const QString EVENT_NS_ARTWORK_FAV = QStringLiteral("ns_artwork_fav");
    static inline const QString EVENT_NS_MYART_CLICK = QStringLiteral("ns_myart_click");
    static inline const QString EVENT_NS_USE_PROMPT = QStringLiteral("ns_use_prompt");
    static inline const QString EVENT_NS_SEND_TO = QStringLiteral("ns_send_to");
    static inline const QString EVENT_NS_SHARE = QStringLiteral("ns_share");
    static inline const QString EVENT_NS_SAVE = QStringLiteral("ns_save");

    // The first one becomes instance(); a second one removes itself.
    explicit AnalyticsManager(QObject* parent = nullptr);
    ~AnalyticsManager() override;

    // Null until one has been created.
    static AnalyticsManager* instance();

    // Turns collection on.
    void InitModule() override;
    bool isInitialized() const { return m_initialized; }

    // An event without parameters.
    void LogSimpleEvent(const QString& s);
    // An event with one item-identifier parameter `val`; `key` names it in the
    // log line only.
    void LogNormalEvent(const QString& events, const QString& key, const QString& val);

private:
    void send(const QString& name, std::optional<QString> itemId);

    static inline QPointer<AnalyticsManager> s_instance;
    bool m_initialized = false;
};

} // namespace Tavelo

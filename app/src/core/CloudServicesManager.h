#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>

namespace Tavelo {

// Brings the hosted services up once the platform's client is known to work.
// The splash screen and the start-up routine wait for isInitialized(). The
// bring-up completes on a worker thread, so the flag is atomic: the main
// thread only reads it, once per frame.
class CloudServicesManager : public QObject {
    Q_OBJECT
public:
    // The first one becomes instance(); a second one removes itself.
    explicit CloudServicesManager(QObject* parent = nullptr);
    ~CloudServicesManager() override;

    // Null until one has been created.
    static CloudServicesManager* instance();

    bool isInitialized() const { return m_initialized.load(std::memory_order_acquire); }
    // The last step of bringing the modules up; safe from any thread.
    void markInitialized() { m_initialized.store(true, std::memory_order_release); }

private:
    static inline QPointer<CloudServicesManager> s_instance;
    std::atomic<bool> m_initialized{false};
};

} // namespace Tavelo

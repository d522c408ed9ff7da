#pragma once

#include <functional>
#include <map>
#include <mutex>

namespace Tavelo {

// A class-wide multicast event: any number of handlers, each removed by the
// id its subscription returned. Subscribing and unsubscribing are safe from
// any thread; raising runs the handlers on the caller's thread, on a copy of
// the list, so a handler may unsubscribe itself.
template <typename... Args>
class AuthEvent {
public:
    using Handler = std::function<void(Args...)>;

    int subscribe(Handler handler) {
        std::lock_guard lock(m_mutex);
        const int id = m_nextId++;
        m_handlers.emplace(id, std::move(handler));
        return id;
    }
    void unsubscribe(int id) {
        std::lock_guard lock(m_mutex);
        m_handlers.erase(id);
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_handlers.clear();
    }
    bool hasHandlers() const {
        std::lock_guard lock(m_mutex);
        return !m_handlers.empty();
    }
    void raise(Args... args) const {
        std::map<int, Handler> handlers;
        {
            std::lock_guard lock(m_mutex);
            handlers = m_handlers;
        }
        for (const auto& [id, handler] : handlers)
            handler(args...);
    }

private:
    mutable std::mutex m_mutex;
    std::map<int, Handler> m_handlers;
    int m_nextId = 1;
};

} // namespace Tavelo

/*
 * Looks up headers without regard to case, builds responses, and makes sure a request is answered
 * once. Copies of a Reply share one State: the first call sends its response, later ones are
 * dropped, and if none came, the end of the last copy sends a 500.
 */
#include "mureva/common/Http.h"

#include <atomic>
#include <mutex>

namespace mureva::common {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The first match wins. The view points into the list, so it must not outlive or survive a change
// to that entry.
static std::optional<std::string_view> findHeader(const HeaderList& headers,
                                                  std::string_view name) {
    for (const auto& [key, value] : headers)
        if (equalsIgnoreCase(key, name))
            return std::string_view(value);
    return std::nullopt;
}

std::optional<std::string_view> Request::header(std::string_view name) const {
    return findHeader(headers, name);
}

// A missing parameter reads as an empty string; the static object keeps the returned reference
// valid.
const std::string& Request::param(const std::string& name) const {
    static const std::string empty;
    auto found = params.find(name);
    return found == params.end() ? empty : found->second;
}

Response Response::text(int status, std::string body, std::string contentType) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.headers.emplace_back("Content-Type", std::move(contentType));
    return response;
}

Response& Response::setHeader(std::string name, std::string value) {
    for (auto& [key, existing] : headers)
        if (equalsIgnoreCase(key, name)) {
            existing = std::move(value);
            return *this;
        }
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::optional<std::string_view> Response::header(std::string_view name) const {
    return findHeader(headers, name);
}

struct Reply::State {
    std::function<void(Response)> send;
    std::atomic<bool> done{false};

    ~State() {
        if (!done.exchange(true))
            send(Response::text(500, R"({"error":{"code":"internal","message":"no reply"}})",
                                "application/json"));
    }
};

Reply::Reply(std::function<void(Response)> send)
    : state_(std::make_shared<State>()) {
    state_->send = std::move(send);
}

void Reply::operator()(Response response) const {
    // Testing and setting the flag in one atomic step keeps two threads from both sending.
    if (!state_->done.exchange(true))
        state_->send(std::move(response));
}

// True as soon as a reply is claimed, which may be before send has returned.
bool Reply::sent() const {
    return state_->done.load();
}

} // namespace mureva::common

/*
 * Plays the two peers that tavelo-cloud talks to in the tests, each as an HTTP server on a local
 * port. One records requests and passes them on to a real target, unless the test has told it to
 * fail or to hold them; the other keeps jobs in memory, whose state changes through a cancel
 * request or by the test's own hand. Handlers and test code touch the same state from different
 * threads, so it is read and written under each object's mutex. To catch a job midway, a test
 * calls hold, waits until waiting() counts the request, and then calls release.
 */
#include "Peers.h"

namespace tavelo::generation::testing {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {
ServerOptions loopback() {
    ServerOptions options;
    // 64u << 20 is 67,108,864 bytes, or 64 MiB, which leaves room for pictures carried inside JSON
    // bodies.
    options.maxBodyBytes = 64u << 20;
    options.logCategory = "test.peer";
    return options;
}
} // namespace

RecordingProxy::RecordingProxy(std::string target)
    : target_(std::move(target))
    , server_(loopback(), router_) {
    auto handle = [this](Request request, Reply reply) { forward(std::move(request), reply); };
    router_.addAsync("POST", "/sdapi/v1/{name}", handle);
    router_.addAsync("GET", "/sdapi/v1/{name}", handle);
    // Started last, when the routes are in place and requests can be answered.
    server_.start();
}

RecordingProxy::~RecordingProxy() {
    // The server stops first, so that no new request is forwarded through a client that has
    // already stopped.
    server_.stop();
    client_.stop();
}

std::string RecordingProxy::url() const {
    return "http://127.0.0.1:" + std::to_string(server_.port());
}

// Records the request before deciding its fate, so failed and held ones count in received() too. A
// set failure goes ahead of holding.
void RecordingProxy::forward(Request request, Reply reply) {
    {
        std::lock_guard lock(mutex_);
        // With exceptions off, a body that is not JSON, such as the empty one of a GET, is stored
        // as a discarded value instead of throwing.
        received_.push_back({request.path, ordered_json::parse(request.body, nullptr, false)});
        // Limited to POST, so progress polls by GET still get through while jobs fail.
        if (failure_ && request.method == "POST") {
            reply(Response::text(failure_->first, failure_->second, "application/json"));
            return;
        }
        if (holding_) {
            held_.emplace_back(std::move(request), reply);
            return;
        }
    }
    ClientRequest out{.method = request.method,
                      .url = target_ + request.target,
                      .headers = {{"Content-Type", "application/json"}},
                      .body = request.body};
    // reply is captured by value because the answer comes after this function has returned.
    client_.send(std::move(out), [reply](ClientReply answer) {
        reply(answer.delivered ? Response::text(answer.status, answer.body, "application/json")
                               : Response::text(502, answer.error));
    });
}

std::vector<Received> RecordingProxy::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// Switching this off lets later requests through but leaves those already held where they are;
// release() sends them on.
void RecordingProxy::hold(bool on) {
    std::lock_guard lock(mutex_);
    holding_ = on;
}

void RecordingProxy::release() {
    std::vector<std::pair<Request, Reply>> held;
    {
        // Ending the hold and taking the list happen under one lock, so no request can slip in
        // between and stay held. Sending then runs without the lock.
        std::lock_guard lock(mutex_);
        holding_ = false;
        held.swap(held_);
    }
    for (auto& [request, reply] : held) {
        ClientRequest out{.method = request.method,
                          .url = target_ + request.target,
                          .headers = {{"Content-Type", "application/json"}},
                          .body = request.body};
        client_.send(std::move(out), [reply](ClientReply answer) {
            reply(Response::text(answer.delivered ? answer.status : 502, answer.body,
                                 "application/json"));
        });
    }
}

std::size_t RecordingProxy::waiting() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

// Stays in force for the POSTs that follow, not just for the next one.
void RecordingProxy::failWith(int status, std::string body) {
    std::lock_guard lock(mutex_);
    failure_ = std::make_pair(status, std::move(body));
}

FakeServerless::FakeServerless()
    : server_(loopback(), router_) {
    router_.post("/v2/{endpoint}/run", [this](const Request& request) {
        std::lock_guard lock(mutex_);
        std::string id = "job-" + std::to_string(next_++);
        ordered_json state = {{"id", id}, {"status", "IN_QUEUE"}};
        // Keeps the endpoint, the Authorization header and the parsed body beside the state, so a
        // test can check what was sent.
        jobs_[id] = {request.param("endpoint"),
                     std::string(request.header("Authorization").value_or("")),
                     ordered_json::parse(request.body, nullptr, false), state};
        return jsonResponse(state);
    });
    router_.get("/v2/{endpoint}/status/{id}", [this](const Request& request) {
        std::lock_guard lock(mutex_);
        auto found = jobs_.find(request.param("id"));
        // A job asked for on another endpoint is answered as if it did not exist.
        if (found == jobs_.end() || found->second.endpoint != request.param("endpoint"))
            return jsonResponse({{"error", "job not found"}}, 404);
        return jsonResponse(found->second.state);
    });
    router_.post("/v2/{endpoint}/cancel/{id}", [this](const Request& request) {
        std::lock_guard lock(mutex_);
        auto found = jobs_.find(request.param("id"));
        if (found == jobs_.end())
            return jsonResponse({{"error", "job not found"}}, 404);
        found->second.state["status"] = "CANCELLED";
        return jsonResponse({{"id", found->first}, {"status", "CANCELLED"}});
    });
    server_.start();
}

std::string FakeServerless::url() const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + "/v2";
}

std::optional<ServerlessJob> FakeServerless::job(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto found = jobs_.find(id);
    if (found == jobs_.end())
        return std::nullopt;
    return found->second;
}

// Replaces the whole state and puts the id back in, so the caller can leave it out. An unknown id
// throws std::out_of_range from at().
void FakeServerless::setState(const std::string& id, ordered_json state) {
    std::lock_guard lock(mutex_);
    state["id"] = id;
    jobs_.at(id).state = std::move(state);
}

} // namespace tavelo::generation::testing

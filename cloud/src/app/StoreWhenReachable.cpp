/*
 * Opens the document store, and if the database is unavailable keeps trying on the calling thread
 * while a stand-by server answers on the port. The call ends in one of three ways: with a store,
 * with a null store after a signal, or with an exception for a different failure. Signal handlers
 * and the retry loop share one atomic flag, which the loop polls between short sleeps.
 */
#include "app/StoreWhenReachable.h"

#include "DocumentStore.h"
#include "mureva/common/Log.h"
#include "storage/StorageModule.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

namespace tavelo::cloud {

using namespace mureva::common;

namespace {

// The pause doubles from here up to longestPause: 250 ms, 500 ms, 1 s, 2 s, 4 s, then 8 s each
// time.
constexpr auto firstPause = std::chrono::milliseconds(250);
constexpr auto longestPause = std::chrono::seconds(8);
constexpr auto quietReasonFor = std::chrono::minutes(1); // between log lines of one reason
// Pauses are slept in slices of this length, so a signal is noticed within about 50 ms and not
// after up to 8 s.
constexpr auto tick = std::chrono::milliseconds(50);

// A global, because a signal handler is a plain function with no object to reach. It is not set
// back to false here, so a stop once asked for also ends a later wait.
std::atomic<bool> stopAsked{false};

// Catches SIGINT and SIGTERM while it lives, then puts back what was there.
class StopRequests {
public:
    StopRequests() {
        struct sigaction action {};
        // The lambda must capture nothing, or it would not convert to the function pointer
        // sigaction needs. It does no more than set the flag, as little else is allowed inside a
        // handler.
        action.sa_handler = [](int) { stopAsked = true; };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInterrupt_);
        ::sigaction(SIGTERM, &action, &previousTerminate_);
    }
    ~StopRequests() {
        ::sigaction(SIGINT, &previousInterrupt_, nullptr);
        ::sigaction(SIGTERM, &previousTerminate_, nullptr);
    }
    // A copy would put the previous handlers back a second time, at the wrong moment.
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;
    bool asked() const { return stopAsked; }

private:
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

// Every method and path: 503, with the body limit of the largest route so an
// upload is answered 503 too, not 413.
void answerUnavailable(Router& router) {
    const RouteOptions options{StorageModule::maxObjectBytes};
    for (const char* method : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"})
        for (const char* pattern : {"/", "/{path*}"})
            router.add(
                method, pattern,
                [](const Request&) {
                    return errorResponse(
                        ErrorReply{503, "unavailable", "the database is not reachable yet"});
                },
                options);
}

} // namespace

ReachedStore
openStoreWhenReachable(const std::function<std::unique_ptr<documents::DocumentStore>()>& open,
                       const ServerOptions& serverOptions,
                       const std::function<void(unsigned short)>& listening) {
    ReachedStore reached;
    std::string reason;
    try {
        // When the database answers at once, no stand-by server is made and `waiting` stays null.
        reached.store = open();
        return reached;
    } catch (const documents::DocumentError& error) {
        if (error.code != "unavailable")
            throw;
        reason = error.what();
    }
    logError("tavelo.cloud", "database unavailable; serving 503 until it answers")
        .field("reason", reason);

    static Router unavailable; // outlives the waiting server, which holds it
    static std::once_flag routed;
    // The router is shared by all calls in the process, so its routes may be added just once.
    std::call_once(routed, [] { answerUnavailable(unavailable); });
    reached.waiting = std::make_unique<HttpServer>(serverOptions, unavailable);
    reached.waiting->start();
    listening(reached.waiting->port());

    // SIGINT and SIGTERM end the wait; the server's own handling takes over after it.
    const StopRequests stopRequests;
    auto pause = firstPause;
    auto lastLine = std::chrono::steady_clock::now();
    for (;;) {
        for (auto slept = std::chrono::milliseconds(0); slept < pause && !stopRequests.asked();
             slept += tick)
            std::this_thread::sleep_for(tick);
        if (stopRequests.asked()) {
            // Both pointers are null after this, which tells the caller to end rather than to
            // serve.
            reached.waiting->stop();
            reached.waiting.reset();
            return reached;
        }
        try {
            // The stand-by server is left running on success, so the port goes on answering until
            // the caller stops it.
            reached.store = open();
            logInfo("tavelo.cloud", "database reachable");
            return reached;
        } catch (const documents::DocumentError& error) {
            // Unwinding from here destroys the stand-by server and restores the signal handlers.
            if (error.code != "unavailable")
                throw;
            const auto now = std::chrono::steady_clock::now();
            // A changed reason is logged at once, an unchanged one after a minute. At 8 s between
            // attempts that is roughly every eighth failure.
            if (error.what() != reason || now - lastLine >= quietReasonFor) {
                logWarning("tavelo.cloud", "database still unavailable")
                    .field("reason", error.what());
                reason = error.what();
                lastLine = now;
            }
        }
        // The type is spelled out because the two arguments differ, milliseconds and seconds, and
        // std::min could not deduce one.
        pause = std::min<std::chrono::milliseconds>(pause * 2, longestPause);
    }
}

} // namespace tavelo::cloud

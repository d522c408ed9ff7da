/*
 * Matches requests against registered patterns and runs the handler of the first route that fits.
 * Patterns are split into segments once, when added, and a request path is split the same way and
 * compared segment by segment. Parameters are captured raw and decoded only after a route is
 * chosen, so an encoded "/" cannot change which route matches. Errors found on the way go through
 * one replaceable formatter.
 */
#include "mureva/common/Router.h"

#include "mureva/common/Log.h"
#include "mureva/common/PercentEncoding.h"

namespace mureva::common {
namespace {

// Empty segments are kept: "/a/" gives "a" and "", so it differs from "/a", and "/" gives a single
// "". The leading slash is optional.
std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = path.starts_with('/') ? 1 : 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        segments.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

// "{}" is too short to be a parameter and is matched literally.
bool isParameter(const std::string& segment) {
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

bool isRest(const std::string& segment) {
    return isParameter(segment) && segment[segment.size() - 2] == '*';
}

// Drops the braces, and the star of a rest parameter: "{id}" gives "id", "{path*}" gives "path".
std::string parameterName(const std::string& segment) {
    return segment.substr(1, segment.size() - (isRest(segment) ? 3 : 2));
}

// Decodes the parameters in place; false when one is malformed.
bool decodeParameters(std::map<std::string, std::string>& params) {
    for (auto& [name, value] : params) {
        auto decoded = percentDecode(value);
        if (!decoded)
            return false;
        value = std::move(*decoded);
    }
    return true;
}

} // namespace

Router::Router()
    : formatter_([](const ErrorReply& error) { return errorResponse(error); }) {}

void Router::add(std::string method, const std::string& pattern, SyncHandler handler,
                 RouteOptions options) {
    // A synchronous handler is wrapped to reply with its return value, so dispatch deals with one
    // kind only.
    addAsync(
        std::move(method), pattern,
        [handler = std::move(handler)](Request request, Reply reply) { reply(handler(request)); },
        options);
}

void Router::addAsync(std::string method, const std::string& pattern, AsyncHandler handler,
                      RouteOptions options) {
    routes_.push_back(
        {std::move(method), pattern, splitPath(pattern), std::move(handler), options});
}

void Router::setErrorFormatter(ErrorFormatter formatter) {
    formatter_ = std::move(formatter);
}

Response Router::formatError(const ErrorReply& error) const {
    return formatter_(error);
}

// Routes are tried in the order they were added, so "/users/me" must be added before "/users/{id}"
// to be reached. The returned pointer aims into routes_ and must not be kept across addAsync. Both
// output pointers may be null.
const Router::Route* Router::match(const std::string& method,
                                   const std::vector<std::string>& segments,
                                   std::map<std::string, std::string>* params,
                                   bool* pathKnown) const {
    for (const Route& route : routes_) {
        std::map<std::string, std::string> found;
        bool matches = true;
        std::size_t i = 0;
        for (; i < route.segments.size() && matches; ++i) {
            const std::string& expected = route.segments[i];
            // A rest parameter takes all remaining segments, so it belongs at the end: pattern
            // segments after it are not looked at. For "/files/{p*}", "/files/a/b" gives "a/b",
            // while "/files/" does not match.
            if (isRest(expected)) {
                if (i >= segments.size() || segments[i].empty()) {
                    matches = false;
                    break;
                }
                std::string rest;
                for (std::size_t j = i; j < segments.size(); ++j)
                    rest += (j > i ? "/" : "") + segments[j];
                if (params)
                    found[parameterName(expected)] = std::move(rest);
                i = segments.size();
                break;
            }
            if (i >= segments.size())
                matches = false;
            else if (isParameter(expected)) {
                if (segments[i].empty())
                    matches = false;
                else if (params)
                    found[parameterName(expected)] = segments[i];
            } else if (expected != segments[i]) {
                matches = false;
            }
        }
        // The second test rejects a path longer than the pattern, such as "/a/b" for "/a".
        if (!matches || i != segments.size())
            continue;
        // Set before the method is compared, so that dispatch can tell a wrong method (405) from
        // an unknown path (404).
        if (pathKnown)
            *pathKnown = true;
        if (route.method != method)
            continue;
        if (params)
            *params = std::move(found);
        return &route;
    }
    return nullptr;
}

RouteOptions Router::routeOptions(const std::string& method, const std::string& path) const {
    const Route* route = match(method, splitPath(path), nullptr, nullptr);
    return route ? route->options : RouteOptions{};
}

// Returns the matched pattern, or "-" when no route took the request; the raw path is not
// returned. With an asynchronous handler the reply may still be pending by then.
std::string Router::dispatch(Request request, Reply reply) const {
    std::string matched = "-";
    try {
        bool pathKnown = false;
        const Route* route =
            match(request.method, splitPath(request.path), &request.params, &pathKnown);
        if (!route) {
            if (!pathKnown) {
                reply(formatter_(ErrorReply{404, "not-found", "no such route"}));
                return matched;
            }
            std::string allow;
            // A route counts only if it is the first match for its own method, so Allow names a
            // method once even when several of its patterns fit the path.
            for (const Route& other : routes_)
                if (match(other.method, splitPath(request.path), nullptr, nullptr) == &other)
                    allow += (allow.empty() ? "" : ", ") + other.method;
            Response response =
                formatter_(ErrorReply{405, "method-not-allowed", "method not allowed here"});
            response.setHeader("Allow", allow);
            reply(std::move(response));
            return matched;
        }
        // Set before decoding, so a request with malformed parameters is still reported under its
        // route.
        matched = route->pattern;
        if (!decodeParameters(request.params)) {
            reply(formatter_(
                ErrorReply{400, "invalid-argument", "malformed percent-encoding in the path"}));
            return matched;
        }
        request.route = route->pattern;
        // reply is passed without a move because the catch below may need it. A handler should not
        // throw after replying, as that would reply a second time; what it throws after returning,
        // on another thread, is not caught here.
        route->handler(std::move(request), reply);
    } catch (const std::exception& error) {
        // The exception text goes to the log only; the client gets a fixed message.
        logError("http", "handler failed").field("error", error.what());
        reply(formatter_(ErrorReply{500, "internal", "internal error"}));
    }
    return matched;
}

} // namespace mureva::common

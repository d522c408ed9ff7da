#pragma once

// One HTTP/1.1 exchange with an object store, on a connection of its own,
// from the calling thread. The request body goes out from the caller's
// memory as it is; a successful reply's body goes to a sink piece by piece,
// so neither side is copied whole. Boost.Asio/Beast stay inside S3Http.cpp.

#include "s3/S3Settings.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavelo::s3 {

struct Exchange {
    std::string method;
    std::string target; // path and query as sent
    NameValues headers; // Host among them
    std::string_view body;
};

struct ExchangeReply {
    int status = 0;
    NameValues headers; // names in lower case
    std::string body;   // of replies that do not go to the sink (errors, XML)

    std::string header(std::string_view name) const;
};

// The connection failed, timed out or broke: the store may be down.
class Unreachable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using BodySink = std::function<void(std::string_view)>;

// Sends the exchange to the endpoint. A 2xx reply's body goes to `sink` when
// there is one; every other body is kept in the reply, up to 1 MiB. Throws
// Unreachable; `timeout` bounds each step (connect, send, each read).
ExchangeReply exchange(const Endpoint& endpoint, const Exchange& request,
                       std::chrono::milliseconds timeout, const BodySink& sink);

} // namespace tavelo::s3

#pragma once

#include "HttpClient.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace tavelo::generation {

// The text a failed job carries: the diffusion server's own message when it
// answered an error ("Invalid encoded image", the field a 422 names), else
// why it could not be reached or did not answer in time. Empty when the
// reply is a result (200 with an "images" list).
std::string serverFailure(const ClientReply& reply, std::chrono::milliseconds timeout);

// The message of a web UI error body; empty when it has none.
std::string webUiErrorMessage(const nlohmann::ordered_json& body);

} // namespace tavelo::generation

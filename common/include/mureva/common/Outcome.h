#pragma once

// What a step of a route gives: its value, or the refusal that becomes the
// client's reply. A client's mistake is an ordinary outcome, so it is handed
// back, never thrown; exceptions stay for what no client can cause.
//
//   Outcome<Principal> caller = authenticator.authenticate(request);
//   if (!caller)
//       return errorResponse(caller.refusal());
//   use(*caller);
//
// The refusal is our servers' JSON error (ErrorReply) unless a server speaks
// another error shape and names its own.

#include "mureva/common/Http.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace mureva::common {

// {"error": {"code": code, "message": message, ...details}} with `status`.
struct ErrorReply {
    int status;
    std::string code;
    std::string message;
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
};

Response errorResponse(const ErrorReply& error);

// A check that passes (empty) or refuses.
using Refused = std::optional<ErrorReply>;

template <typename T, typename Refusal = ErrorReply>
class Outcome {
public:
    Outcome(T value)
        : state_(std::in_place_index<0>, std::move(value)) {}
    // The refusal itself, or anything it is made from (one of its alternatives).
    template <typename Why>
    requires(std::is_constructible_v<Refusal, Why&&> && !std::is_convertible_v<Why&&, T>)
        Outcome(Why&& refusal)
        : state_(std::in_place_index<1>, std::forward<Why>(refusal)) {}

    explicit operator bool() const { return state_.index() == 0; }

    // Reading the value of a refusal is a fault of the caller.
    T& value() {
        requireValue();
        return std::get<0>(state_);
    }
    const T& value() const {
        requireValue();
        return std::get<0>(state_);
    }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Refusal& refusal() const { return std::get<1>(state_); }

private:
    void requireValue() const {
        if (state_.index() != 0)
            throw std::logic_error("the value of a refused outcome was read");
    }

    std::variant<T, Refusal> state_;
};

} // namespace mureva::common

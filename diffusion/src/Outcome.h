#pragma once

// What reading or running a request gives: its value, or the refusal that
// becomes the client's reply. Exceptions stay for what no client can cause.
//
//   Outcome<int> steps = readSteps(body);
//   if (!steps)
//       return steps.refusal();
//   use(*steps);

#include "ApiErrors.h"

#include <stdexcept>
#include <utility>
#include <variant>

namespace mureva::diffusion {

template <typename T>
class Outcome {
public:
    Outcome(T value)
        : state_(std::in_place_index<0>, std::move(value)) {}
    Outcome(ValidationFailure failure)
        : state_(std::in_place_index<1>, std::move(failure)) {}
    Outcome(ApiFailure failure)
        : state_(std::in_place_index<1>, std::move(failure)) {}
    Outcome(Refusal refusal)
        : state_(std::in_place_index<1>, std::move(refusal)) {}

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
    const T* operator->() const { return &value(); }

    const Refusal& refusal() const { return std::get<1>(state_); }

private:
    void requireValue() const {
        if (state_.index() != 0)
            throw std::logic_error("the value of a refused outcome was read");
    }

    std::variant<T, Refusal> state_;
};

} // namespace mureva::diffusion

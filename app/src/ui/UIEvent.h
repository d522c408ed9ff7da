#pragma once

#include "platform/AuthEvent.h"

namespace Tavelo {

// A multicast event of a screen component (a dialog's onConfirm): handlers
// subscribe and unsubscribe by id; raising runs them in order of subscription.
template <typename... Args>
using UIEvent = AuthEvent<Args...>;

} // namespace Tavelo

#pragma once

#include <QString>
#include <cstdint>

namespace Tavelo {

// How a user signed in; stored as its number.
enum class LOGIN_PROVIDER : std::int32_t {
    EMAIL = 0,
    GUEST = 1,
};

// "EMAIL" or "GUEST", as the users collection keeps it.
QString loginProviderName(LOGIN_PROVIDER provider);

} // namespace Tavelo

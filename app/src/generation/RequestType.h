#pragma once

#include <QString>
#include <array>
#include <optional>

namespace Tavelo {

// The kinds of job; AppManager knows it as AppManager::RequestType. The member
// names are used in storage keys and analytics, the numbers in JSON.
enum class RequestType { TXT2IMG = 0, UPSCALE = 1, INPAINT = 2, IMG2IMG = 3, POSE = 4 };

inline constexpr std::array<RequestType, 5> ALL_REQUEST_TYPES{
    RequestType::TXT2IMG, RequestType::UPSCALE, RequestType::INPAINT, RequestType::IMG2IMG,
    RequestType::POSE};

// "TXT2IMG" ... "POSE".
QString requestTypeName(RequestType type);
// "Text to image", "Inpaint"...: the mode as the user reads it.
QString requestTypeTitle(RequestType type);
// The member with that number, or none.
std::optional<RequestType> requestTypeFromNumber(int number);

} // namespace Tavelo

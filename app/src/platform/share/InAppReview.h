#pragma once

#include <QString>

// The store's in-app review flow. The desktop has no store: the review
// information always arrives and launching the dialog is logged.
namespace Tavelo::InAppReview {

enum class ReviewErrorCode { NoError, StoreNotFound, NetworkError, InternalError };
QString reviewErrorCodeName(ReviewErrorCode code);

// Asks for the review information and, when it arrives without error,
// launches the review dialog; an error is logged.
void RequestReview();

} // namespace Tavelo::InAppReview

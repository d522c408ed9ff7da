/*
 * Runs a review request in two steps and goes on to the launch only when the first step gives
 * NoError. Here the first step answers NoError at once, so a request ends in one log line.
 */
#include "platform/share/InAppReview.h"

#include "platform/Log.h"

namespace Tavelo::InAppReview {

namespace {

ReviewErrorCode requestReviewFlow() {
    return ReviewErrorCode::NoError;
}

void launchReviewFlow() {
    Log::info(QStringLiteral("In-app review: launched (no store review dialog on the desktop)"));
}

} // namespace

QString reviewErrorCodeName(ReviewErrorCode code) {
    switch (code) {
    case ReviewErrorCode::NoError:
        return QStringLiteral("NoError");
    case ReviewErrorCode::StoreNotFound:
        return QStringLiteral("StoreNotFound");
    case ReviewErrorCode::NetworkError:
        return QStringLiteral("NetworkError");
    case ReviewErrorCode::InternalError:
        // Leaves the switch for the return below, so a value outside the enumerators gets a name
        // too.
        break;
    }
    return QStringLiteral("InternalError");
}

void RequestReview() {
    const ReviewErrorCode error = requestReviewFlow();
    if (error != ReviewErrorCode::NoError) {
        Log::error(QStringLiteral("RequestReview fail with ") + reviewErrorCodeName(error));
        return;
    }
    launchReviewFlow();
}

} // namespace Tavelo::InAppReview

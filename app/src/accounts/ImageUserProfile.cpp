/*
 * Hands the signed-in user's picture URL to the loader, together with the picture it should fill.
 */
#include "accounts/ImageUserProfile.h"

#include "core/AppManager.h"
#include "core/UserData.h"
#include "ui/LoadImageFromURL.h"
#include "ui/UIPicture.h"

namespace Tavelo {

ImageUserProfile::ImageUserProfile(UIPicture* picture, QObject* parent)
    : QObject(parent)
    , image(picture)
    , loadImageFromURL(new LoadImageFromURL(this)) {
    loadImageFromURL->isLazyLoading = false;
}

void ImageUserProfile::Start() {
    const AppManager* app = AppManager::instance();
    // An empty URL ends here as well, so the picture keeps what it already shows.
    if (!image || !app || !app->userData || app->userData->profileUrl.isEmpty())
        return;
    loadImageFromURL->loadImage(app->userData->profileUrl, image, true);
}

} // namespace Tavelo

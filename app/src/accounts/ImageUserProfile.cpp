#include "accounts/ImageUserProfile.h"

#include "accounts/UserData.h"
#include "core/AppManager.h"
#include "ui/UIPicture.h"

namespace Tavelo {

ImageUserProfile::ImageUserProfile(UIPicture* picture, QObject* parent)
    : QObject(parent)
    , image(picture) {}

void ImageUserProfile::Start() {
    const AppManager* app = AppManager::instance();
    if (!image || !app || !app->userData || app->userData->profileUrl.isEmpty())
        return;
    image->setUrl(QUrl(app->userData->profileUrl));
}

} // namespace Tavelo

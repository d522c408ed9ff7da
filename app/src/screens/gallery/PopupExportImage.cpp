/*
 * Passes the popup's share and download actions on to the viewer given to Init(). The viewer is
 * held through a QPointer, so once it is destroyed both actions do nothing.
 */
#include "screens/gallery/PopupExportImage.h"

#include "screens/gallery/UIEditArtworkScreen.h"

namespace Tavelo {

PopupExportImage::PopupExportImage(QObject* parent)
    : UIDialog(parent) {}

PopupExportImage::~PopupExportImage() = default;

void PopupExportImage::OnShareImage() {
    if (uIEditArtworkScreen)
        uIEditArtworkScreen->OnShareImage();
}

void PopupExportImage::OnDownloadImage() {
    if (uIEditArtworkScreen)
        uIEditArtworkScreen->OnDownloadImage();
}

void PopupExportImage::OnClosePopup() {
    popup()->Close();
}

} // namespace Tavelo

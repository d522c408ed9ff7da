/*
 * Shows a share request and turns the user's choice into a result. Init() stores the request and
 * the callback; copying and closing both end in finish(), which closes the popup and reports,
 * while opening the folder leaves the dialog open.
 */
#include "ui/share/PopupShare.h"

#include "platform/Log.h"
#include "platform/share/Clipboard.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

namespace Tavelo {

PopupShare::PopupShare(QObject* parent)
    : UIDialog(parent)
    , buttonCopyText(new UIButton(this))
    , buttonOpenFolder(new UIButton(this)) {
    buttonCopyText->setText(QStringLiteral("Copy picture and text"));
    buttonOpenFolder->setText(QStringLiteral("Open folder"));
    connect(buttonCopyText, &UIButton::clicked, this, &PopupShare::OnCopyText);
    connect(buttonOpenFolder, &UIButton::clicked, this, &PopupShare::OnOpenFolder);
}

PopupShare::~PopupShare() = default;

void PopupShare::Init(ShareRequest request, ShareSheet::OnResult onResult) {
    m_request = std::move(request);
    m_onResult = std::move(onResult);
    emit requestChanged();
}

QString PopupShare::fileName() const {
    return QFileInfo(m_request.filePath).fileName();
}

void PopupShare::OnCopyText() {
    // QImage gives a null image when the file is absent or cannot be decoded; the clipboard is
    // then left untouched.
    const QImage picture(m_request.filePath);
    if (picture.isNull()) {
        Log::error(QStringLiteral("Share: the picture could not be read: ") + m_request.filePath);
        finish(ShareResult::Unknown);
        return;
    }
    Clipboard::setTextAndImage(m_request.text, picture);
    finish(ShareResult::Shared);
}

void PopupShare::OnOpenFolder() {
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(m_request.filePath).absolutePath());
    if (!QDesktopServices::openUrl(folder))
        Log::warning(QStringLiteral("Share: the folder could not be opened: ") + folder.toString());
}

void PopupShare::OnClose() {
    finish(ShareResult::NotShared);
}

void PopupShare::finish(ShareResult result) {
    // A second tap during the closing animation ends here, so the first result stands.
    if (popup()->closing())
        return;
    popup()->Close();
    // The callback is moved out before it runs, so the dialog no longer holds it, and an empty one
    // is skipped.
    if (auto onResult = std::exchange(m_onResult, {}))
        onResult(result);
}

} // namespace Tavelo

#include "ui/share/ShareSheet.h"

#include "platform/Log.h"
#include "ui/DialogOpener.h"
#include "ui/share/PopupShare.h"

#include <QFileInfo>

namespace Tavelo {

namespace {

// The desktop form: our own dialog showing the text, with copy and
// open-folder. A file that is not there cannot be shared at all.
class DesktopShareSheet final : public ShareSheet {
public:
    void share(QObject* screen, const ShareRequest& request, OnResult onResult) override {
        if (request.filePath.isEmpty() || !QFileInfo::exists(request.filePath)) {
            Log::error(QStringLiteral("Share: no file at '") + request.filePath + u'\'');
            onResult(ShareResult::Unknown);
            return;
        }
        OpenDialog<PopupShare>(screen, QStringLiteral("PopupShare.qml"),
                               [&](PopupShare& dialog) { dialog.Init(request, onResult); });
    }
};

ShareSheet* s_installed = nullptr;

} // namespace

QString shareResultName(ShareResult result) {
    switch (result) {
    case ShareResult::Shared:
        return QStringLiteral("Shared");
    case ShareResult::NotShared:
        return QStringLiteral("NotShared");
    case ShareResult::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

ShareSheet& ShareSheet::instance() {
    static DesktopShareSheet desktop;
    return s_installed ? *s_installed : desktop;
}

void ShareSheet::install(ShareSheet* sheet) {
    s_installed = sheet;
}

} // namespace Tavelo

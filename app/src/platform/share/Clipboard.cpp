#include "platform/share/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Tavelo::Clipboard {

void setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString text() {
    return QGuiApplication::clipboard()->text();
}

} // namespace Tavelo::Clipboard

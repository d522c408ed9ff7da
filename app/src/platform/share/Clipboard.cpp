/*
 * Thin wrappers over the application's QClipboard, so they need a QGuiApplication.
 */
#include "platform/share/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Tavelo::Clipboard {

void setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString text() {
    return QGuiApplication::clipboard()->text();
}

void setTextAndImage(const QString& text, const QImage& image) {
    // The clipboard takes ownership of this object. One object carries both formats because each
    // set call replaces the clipboard's whole content.
    auto* data = new QMimeData;
    data->setText(text);
    data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);
}

QImage image() {
    return QGuiApplication::clipboard()->image();
}

} // namespace Tavelo::Clipboard

#pragma once

#include <QImage>
#include <QString>

// The system clipboard (QClipboard on the desktop).
namespace Tavelo::Clipboard {

void setText(const QString& text);
QString text();
// The text and the picture together, for pasting wherever either fits.
void setTextAndImage(const QString& text, const QImage& image);
QImage image();

} // namespace Tavelo::Clipboard

#pragma once

#include <QString>

// The system clipboard (QClipboard on the desktop).
namespace Tavelo::Clipboard {

void setText(const QString& text);
QString text();

} // namespace Tavelo::Clipboard

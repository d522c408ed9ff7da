/*
 * Hands the link to QDesktopServices and logs a warning when opening fails; callers get no result.
 */
#include "ui/LinkOpener.h"

#include "platform/Log.h"

#include <QDesktopServices>
#include <QUrl>

void LinkOpener::OpenLink(const QString& link) {
    if (!QDesktopServices::openUrl(QUrl(link)))
        Tavelo::Log::warning(QStringLiteral("No handler opened the link %1").arg(link),
                             Tavelo::Log::ui());
}

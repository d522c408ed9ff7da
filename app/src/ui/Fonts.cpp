/*
 * Registers the .otf and .ttf files directly under :/fonts, then sets Inter at 14 pixels as the
 * application font.
 */
#include "ui/Fonts.h"

#include "platform/Log.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace Tavelo {

bool loadFonts() {
    bool allLoaded = true;
    int count = 0;
    QDirIterator fonts(QStringLiteral(":/fonts"),
                       {QStringLiteral("*.otf"), QStringLiteral("*.ttf")});
    while (fonts.hasNext()) {
        const QString file = fonts.next();
        ++count;
        // A negative id means failure; the loop goes on, so one bad file does not keep the others
        // from being registered.
        if (QFontDatabase::addApplicationFont(file) < 0) {
            Log::error(QStringLiteral("The font %1 could not be loaded").arg(file), Log::ui());
            allLoaded = false;
        }
    }
    if (count == 0) {
        Log::error(QStringLiteral("No fonts in the app's resources"), Log::ui());
        return false;
    }
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    return allLoaded;
}

} // namespace Tavelo

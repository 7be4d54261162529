/*
 * Adds two font files from the program's resources to Qt's application fonts and logs each one
 * that fails.
 */
#include "epub/bookfonts.h"

#include "epub-log.h"

#include "shared/log.h"

#include <QFontDatabase>
#include <QString>

void loadBookFonts()
{
    // Initialised on the first call only, so a font that failed is not tried again.
    static const bool loaded = [] {
        bool all = true;
        for (const char *font : {":/fonts/EBGaramond-Italic-VariableFont_wght.ttf",
                                 ":/fonts/EBGaramond-VariableFont_wght.ttf"}) {
            const QString path = QString::fromLatin1(font);
            if (QFontDatabase::addApplicationFont(path) < 0) {
                LOG_WARNING(lcDocumentEpub, "Failed to load font: {}", path);
                all = false;
            }
        }
        return all;
    }();
    (void)loaded;
}

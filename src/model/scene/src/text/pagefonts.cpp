/*
 * Registers the bundled text fonts with Qt and makes the interface font the application's default.
 * Needs a running QGuiApplication.
 */
#include "scene/text/pagefonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

QStringList textFontFiles()
{
    return {
        QStringLiteral(":CorvantineSerifSmall-Regular.ttf"),
        QStringLiteral(":CorvantineSerifSmall-RegularItalic.ttf"),
        QStringLiteral(":CorvantineSerifSmall-Bold.ttf"),
        QStringLiteral(":CorvantineSerifSmall-BoldItalic.ttf"),
        QStringLiteral(":CorvantineSans-Light.ttf"),
        QStringLiteral(":CorvantineSans-Medium.ttf"),
        QStringLiteral(":CorvantineSans-Regular.ttf"),
        QStringLiteral(":CorvantineSans-Bold.ttf"),
        QStringLiteral(":CorvantineSans-BoldItalic.ttf"),
        QStringLiteral(":CorvantineSans-ExtraBold.ttf"),
        QStringLiteral(":CorvantineSans-ExtraBoldItalic.ttf"),
        QStringLiteral(":CorvantineSans-RegularItalic.ttf"),
    };
}

QStringList loadTextFonts()
{
    // The interface font is skipped here because it is loaded below, where its id is needed.
    for (const QString &path : textFontFiles()) {
        if (path != kInterfaceFontFile)
            QFontDatabase::addApplicationFont(path);
    }
    // The id leads to the family names the font file declares. When loading fails it is -1, and
    // the returned list is empty.
    const int id = QFontDatabase::addApplicationFont(kInterfaceFontFile);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QFont font;
    font.setFamilies(families);
    QGuiApplication::setFont(font);
    return families;
}

// The desktop that tests give the programs they start on their X server: Qt's own theme of
// a desktop-less session, with the text cursor shown steadily, as a desktop whose person
// turned blinking off gives it. A picture of a focused field then looks the same whenever
// it is taken.

#include <QGuiApplication>
#include <QtGui/private/qgenericunixthemes_p.h>
#include <qpa/qplatformthemeplugin.h>

namespace {

class StillCaretTheme : public QGenericUnixTheme
{
public:
    QVariant themeHint(ThemeHint hint) const override
    {
        if (hint == QPlatformTheme::CursorFlashTime)
            return 0;
        return QGenericUnixTheme::themeHint(hint);
    }
};

} // namespace

class StillCaretThemePlugin : public QPlatformThemePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformThemeFactoryInterface_iid FILE "still-caret-theme.json")

public:
    QPlatformTheme *create(const QString &key, const QStringList &) override
    {
        // The offscreen platform keeps a theme of its own, which its pictures were made with.
        if (key.compare(QLatin1String("qztest-still-caret"), Qt::CaseInsensitive) != 0
            || QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        return new StillCaretTheme;
    }
};

#include "still-caret-theme.moc"

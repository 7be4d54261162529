/*
 * Keeps a copy of a font in step with an antialiasing flag, and offers QML a file check.
 */
#include "ark/controls/fontextender.h"

#include <QFileInfo>

namespace ark::controls {

FontExtender::FontExtender(QObject *parent) : QObject(parent) { }

void FontExtender::setFont(const QFont &font)
{
    // The stored font may carry NoAntialias, so the comparison is with the adjusted font, not with
    // the one last passed in.
    if (font == m_font)
        return;
    m_font = font;
    // Adjusted before the signal, so that listeners read the final font.
    adjustStyleStrategy();
    Q_EMIT fontChanged();
}

void FontExtender::setAntialiasing(bool value)
{
    if (value == m_antialiasing)
        return;
    m_antialiasing = value;
    adjustStyleStrategy();
    // Switching the flag alters the font as well, hence both signals.
    Q_EMIT fontChanged();
    Q_EMIT antialiasingChanged();
}

void FontExtender::adjustStyleStrategy()
{
    // Only the NoAntialias bit is ours; the caller's other strategy bits stay.
    int strategy = m_font.styleStrategy();
    if (m_antialiasing)
        strategy &= ~QFont::NoAntialias;
    else
        strategy |= QFont::NoAntialias;
    m_font.setStyleStrategy(static_cast<QFont::StyleStrategy>(strategy));
}

ArkUtils::ArkUtils(QObject *parent) : QObject(parent) { }

bool ArkUtils::fileExists(const QString &fileName) const
{
    return !fileName.isEmpty() && QFileInfo::exists(fileName);
}

} // namespace ark::controls

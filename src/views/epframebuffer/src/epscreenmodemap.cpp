/*
 * Divides a screen area among the screen modes, one region per mode, so that a pixel lies in one
 * region at a time. The constructor fills the translation table and then gives the whole area to
 * uiScreenMode. Later calls to setModeForRegion look the mode up in that table before they change
 * the regions, while region and isOnly read the regions by the mode as given.
 */
#include "epframebuffer/epscreenmodemap.h"

#include "ep-log.h"
#include "shared/log.h"

EPScreenMode EPScreenModeMap::uiScreenMode = Content;

namespace {

bool isScreenMode(int mode)
{
    return mode >= 0 && mode < LastScreenMode;
}

} // namespace

const char *epScreenModeName(int mode)
{
    static constexpr const char *names[]
        = {"Pen", "Mono", "Animation", "UI", "Content", "Sleep", "Overlay"};
    return isScreenMode(mode) ? names[mode] : "";
}

EPScreenModeMap::EPScreenModeMap(const QSize &size, std::vector<Translation> &&translations)
{
    // Starts with the identity, so a mode without a translation maps to itself.
    for (int i = 0; i < LastScreenMode; ++i)
        m_translation[i] = i;
    for (const Translation &translation : translations) {
        // A translation from or to a mode that does not exist would index past the table.
        if (!isScreenMode(translation.from) || !isScreenMode(translation.to)) {
            LOG_WARNING(lcEpDefault, "Invalid screen mode translation: {} -> {}",
                        int(translation.from), int(translation.to));
            continue;
        }
        // Translations do not chain: with Pen to Mono and Mono to UI, Pen ends as Mono. For a
        // repeated source mode the last entry wins.
        m_translation[translation.from] = translation.to;
    }
    setModeForRegion(QRegion(QRect(0, 0, size.width(), size.height())), uiScreenMode);
}

void EPScreenModeMap::setModeForRegion(const QRegion &region, EPScreenMode mode)
{
    if (!isScreenMode(mode)) {
        LOG_WARNING(lcEpDefault, "Invalid screen mode being set: {}", int(mode));
        return;
    }
    // With UI translated to Content, setting UI on a rectangle grows the Content region, and
    // region(UI) stays empty.
    const int target = m_translation[mode];
    for (int i = 0; i < LastScreenMode; ++i) {
        if (i == target)
            m_regions[i] += region;
        else
            m_regions[i] -= region;
    }
}

void EPScreenModeMap::setModeForRect(const QRect &rect, EPScreenMode mode)
{
    setModeForRegion(QRegion(rect), mode);
}

QRegion EPScreenModeMap::region(EPScreenMode mode) const
{
    if (!isScreenMode(mode)) {
        LOG_WARNING(lcEpDefault, "Asking for invalid screen mode: {}", int(mode));
        return {};
    }
    return m_regions[mode];
}

bool EPScreenModeMap::isOnly(EPScreenMode mode) const
{
    // A mode that covers nothing is not the only one, even when the other regions are empty too.
    if (!isScreenMode(mode) || m_regions[mode].isEmpty())
        return false;
    for (int i = 0; i < LastScreenMode; ++i) {
        if (i != mode && !m_regions[i].isEmpty())
            return false;
    }
    return true;
}

EPScreenMode EPScreenModeMap::translated(EPScreenMode mode) const
{
    return isScreenMode(mode) ? EPScreenMode(m_translation[mode]) : mode;
}

void EPScreenModeMap::dump() const
{
    LOG_DEBUG(lcEpDefault, "EPScreenModeMap:");
    for (int i = 0; i < LastScreenMode; ++i) {
        if (m_translation[i] != i)
            LOG_DEBUG(lcEpDefault, " - translation: {} -> {}", i, m_translation[i]);
    }
    for (int i = 0; i < LastScreenMode; ++i)
        LOG_DEBUG(lcEpDefault, " - [ {} ]: {}", epScreenModeName(i), epDebugText(m_regions[i]));
}

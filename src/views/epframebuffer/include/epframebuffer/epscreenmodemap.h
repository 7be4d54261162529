#pragma once

// Which screen mode the panel refreshes each pixel in. The seven regions never overlap:
// giving an area one mode takes it from the six others. A map may translate modes, so that
// a panel without, say, an animation waveform stores Animation areas as Mono.

#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <array>
#include <vector>

// Shared by the map, the swap calls and the screen-mode items, whose Mode has the same values.
enum EPScreenMode : int {
    Pen = 0,
    Mono = 1,
    Animation = 2,
    UI = 3,
    Content = 4,
    Sleep = 5,
    Overlay = 6,
    LastScreenMode = 7,
};

class EPScreenModeMap
{
    Q_GADGET

public:
    struct Translation
    {
        EPScreenMode from;
        EPScreenMode to;
    };

    // The mode every new map gives its whole area, and the renderer every damaged area that
    // no screen-mode item covers.
    static EPScreenMode uiScreenMode;

    explicit EPScreenModeMap(const QSize &size = QSize(),
                             std::vector<Translation> &&translations = {});

    void setModeForRegion(const QRegion &region, EPScreenMode mode);
    void setModeForRect(const QRect &rect, EPScreenMode mode);
    // The stored region: translations apply to setting only.
    QRegion region(EPScreenMode mode) const;
    bool isOnly(EPScreenMode mode) const;
    void dump() const;

    // The mode really stored when `mode` is set.
    EPScreenMode translated(EPScreenMode mode) const;

private:
    std::array<QRegion, LastScreenMode> m_regions;
    std::array<int, LastScreenMode> m_translation;
};

Q_DECLARE_METATYPE(EPScreenModeMap)

// The mode's name as the map's dump prints it ("Pen" ... "Overlay"); empty outside 0 to 6.
const char *epScreenModeName(int mode);

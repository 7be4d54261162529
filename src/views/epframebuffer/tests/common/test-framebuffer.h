/*
 * Stands in for a display in the tests. The base class calls the overridden hooks, which just
 * count or append to public members, and the test reads these back. Because swapBuffers_impl runs
 * behind the base class's own handling, swaps holds the region, map and flags that a real backend
 * would be handed.
 */
#pragma once

// A framebuffer that keeps its pixels in memory and records every swap, made the current
// instance while it lives.

#include "epframebuffer/epframebuffer.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>

#include <vector>

namespace eptest {

class TestFramebuffer : public EPFramebuffer
{
public:
    struct Swap
    {
        QRegion region;
        // Held by value, so a later change of the framebuffer's stored map leaves earlier records
        // as they were.
        EPScreenModeMap map;
        UpdateFlags flags;
    };

    explicit TestFramebuffer(QSize size = QSize(200, 200),
                             QImage::Format format = QImage::Format_RGB32)
    {
        QImage image(size, format);
        image.fill(Qt::white);
        setBuffers({image, QImage(), nullptr});
        setScreenModeMap(EPScreenModeMap(size));
    }
    ~TestFramebuffer() override = default;

    Backend backend() const override { return Backend::Test; }
    Capabilities capabilities() const override { return m_capabilities; }
    void sync() override { ++syncs; }
    void flush() override { ++flushes; }
    UpdateAlignment updateAlignment() override { return alignment; }

    void setCapabilities(Capabilities capabilities) { m_capabilities = capabilities; }
    // setBuffers takes image and mask together, so the current image is handed back in along with
    // the new mask.
    void setPenMask(const QImage &mask) { setBuffers({*framebuffer(), mask, nullptr}); }
    using EPFramebuffer::checkLockFile;

    std::vector<Swap> swaps;
    int syncs = 0;
    int flushes = 0;
    int inits = 0;
    UpdateAlignment alignment;

protected:
    void swapBuffers_impl(const QRegion &region, const EPScreenModeMap &map,
                          UpdateFlags flags) override
    {
        swaps.push_back({region, map, flags});
    }
    void runInit() override { ++inits; }

private:
    Capabilities m_capabilities = Capability::Color | Capability::FastGrayscale;
};

} // namespace eptest

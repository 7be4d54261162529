#pragma once

// The shape of the e-paper display that the device viewport paints into: its framebuffer
// and the pen handler whose unsettled region limits direct repaints. The display back-end
// implements them; the viewport needs nothing more of it.

#include <QFlags>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QRecursiveMutex>
#include <QRegion>

// The screen mode of a pushed area; 0 is the pen mode.
using EPScreenMode = int;

class EPFramebuffer : public QObject
{
    Q_OBJECT

public:
    enum Backend { Tcon = 0, Swtcon = 1, Desktop = 2, Test = 3 };
    enum UpdateFlag { NoUpdateFlags = 0 };
    Q_DECLARE_FLAGS(UpdateFlags, UpdateFlag)

    using QObject::QObject;

    virtual Backend backend() const = 0;
    // Clients paint here, holding mutex(), before a swap.
    virtual QImage *backbuffer() = 0;
    // Pushes that area of the back buffer to the display in the mode.
    virtual void swapBuffers(QRect rect, EPScreenMode mode, UpdateFlags flags) = 0;
    // Taken by the framebuffer itself while it pushes the back buffer.
    QRecursiveMutex &mutex() { return m_mutex; }

private:
    QRecursiveMutex m_mutex;
};

class PenInputHandler : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Window coordinates the pen has drawn into and that are not yet settled; a copy taken
    // under the handler's own lock.
    virtual QRegion pendingRegion() const = 0;
};

class PenInputLineHandler : public PenInputHandler
{
    Q_OBJECT

public:
    using PenInputHandler::PenInputHandler;
};

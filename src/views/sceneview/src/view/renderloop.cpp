#include "view/renderloop.h"

#include <QWindow>
#include <private/qsgrenderloop_p.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qplatformwindow_p.h>

namespace {

// The platform window's private part is its own, protected: a pointer to the member reaches
// its timer without taking the window for an object of another class.
struct PlatformWindowPrivate : QPlatformWindow
{
    static constexpr auto d = &PlatformWindowPrivate::d_ptr;
};

} // namespace

namespace sceneview::impl {

bool sceneGraphRenderLoopInherits(const char *className)
{
    const QSGRenderLoop *loop = QSGRenderLoop::instance();
    return loop != nullptr && loop->inherits(className);
}

bool deliverPendingUpdateRequest(QWindow *window)
{
    QPlatformWindow *platformWindow = window ? window->handle() : nullptr;
    if (!platformWindow || !platformWindow->hasPendingUpdateRequest())
        return false;
    (platformWindow->*PlatformWindowPrivate::d)->updateTimer.stop();
    platformWindow->deliverUpdateRequest();
    return true;
}

} // namespace sceneview::impl

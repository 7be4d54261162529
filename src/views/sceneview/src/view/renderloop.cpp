#include "view/renderloop.h"

#include <private/qsgrenderloop_p.h>

namespace sceneview::impl {

bool sceneGraphRenderLoopInherits(const char *className)
{
    const QSGRenderLoop *loop = QSGRenderLoop::instance();
    return loop != nullptr && loop->inherits(className);
}

} // namespace sceneview::impl

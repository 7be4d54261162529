/*
 * Defines lcRenderer, which passes warnings and above by default.
 */
#include "render/renderer-log.h"

namespace scene::renderer {

Q_LOGGING_CATEGORY(lcRenderer, "qz.scene.renderer", QtWarningMsg)

} // namespace scene::renderer

/*
 * Defines the back-end's logging categories. Without logging rules that say otherwise, the general
 * framebuffer category logs from info level up and the others from warnings up.
 */
#include "ep-log.h"

Q_LOGGING_CATEGORY(lcEpFramebuffer, "qz.framebuffer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEpFramebufferUpdates, "qz.framebuffer.updates", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEpFramebufferDesktop, "qz.framebuffer.desktop", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEpRenderLoop, "qz.renderloop", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEpRenderLoopBlocker, "qz.renderloopblocker", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEpRenderer, "qz.renderer", QtWarningMsg)

const QLoggingCategory &lcEpDefault()
{
    return *QLoggingCategory::defaultCategory();
}

/*
 * Defines lcSceneFile, which passes info and above by default, and hands out Qt's default
 * category.
 */
#include "pagefile/scenefile-log.h"

Q_LOGGING_CATEGORY(lcSceneFile, "qz.scenefile", QtInfoMsg)

const QLoggingCategory &lcSceneFileDefault()
{
    return *QLoggingCategory::defaultCategory();
}

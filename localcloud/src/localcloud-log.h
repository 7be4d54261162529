#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLocalCloud)
Q_DECLARE_LOGGING_CATEGORY(lcLocalCloudGate)
Q_DECLARE_LOGGING_CATEGORY(lcLocalCloudStore)
Q_DECLARE_LOGGING_CATEGORY(lcLocalCloudNotifications)

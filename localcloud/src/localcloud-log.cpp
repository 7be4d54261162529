#include "localcloud-log.h"

Q_LOGGING_CATEGORY(lcLocalCloud, "qz.localcloud", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalCloudGate, "qz.localcloud.gate", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalCloudStore, "qz.localcloud.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalCloudNotifications, "qz.localcloud.notifications", QtInfoMsg)

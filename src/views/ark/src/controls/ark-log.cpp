#include "ark-log.h"

Q_LOGGING_CATEGORY(lcArkIcons, "qz.ark.icons", QtInfoMsg)
Q_LOGGING_CATEGORY(lcArkControls, "qz.ark.controls", QtInfoMsg)

/*
 * Defines the logging categories with info as their default threshold, so debug output needs a
 * logging rule to appear.
 */
#include "screenshare-log.h"

namespace screenshare::detail {

Q_LOGGING_CATEGORY(lcRfbClient, "qz.screenshare.rfb.client", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRfbConnection, "qz.screenshare.rfb.connection", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBroker, "qz.screenshare.broker", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRoomBroker, "qz.screenshare.roombroker", QtInfoMsg)

} // namespace screenshare::detail

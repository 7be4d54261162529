/*
 * Defines the client and painter log categories, enabled from info level by default.
 */
#include "client-log.h"

namespace screenshare::detail {

Q_LOGGING_CATEGORY(lcClient, "qz.screenshare.client", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPainter, "qz.screenshare.painter", QtInfoMsg)

} // namespace screenshare::detail

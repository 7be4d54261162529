/*
 * Logs the start and end of each connection record; the base class adds no data of its own.
 */
#include "screenshare_core/rfb-connection.h"

#include "screenshare-log.h"

using namespace screenshare::detail;

namespace Rfb {

ConnectionData::ConnectionData()
{
    LOG_DEBUG(lcRfbConnection, "Connection::Connection()");
}

ConnectionData::~ConnectionData()
{
    LOG_DEBUG(lcRfbConnection, "Connection::~Connection()");
}

} // namespace Rfb

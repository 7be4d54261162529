#pragma once

// The byte protocol on the "screenshare" data channel, client side: the handshake the
// desktop writes once, and the parser of the tablet's messages (big-endian integers, no
// framing; a message may span deliveries and a delivery may hold several messages).

#include "screenshare_core/rfb-connection.h"
#include "shared/enum-names.h"

#include <QByteArray>
#include <QDataStream>
#include <QImage>

#include <cstdint>

namespace Rfb {

#define QZ_RFB_PARSE_RESULT_LIST(X) X(Handled, 0) X(Failed, 1) X(NeedMoreData, 2) X(Shutdown, 3)
enum class ParseResult : std::uint8_t { QZ_RFB_PARSE_RESULT_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(ParseResult, QZ_RFB_PARSE_RESULT_LIST)

enum class ServerToClientType : std::uint8_t {
    FrameBufferUpdate = 0,
    CursorUpdate = 100,
    ServerShuttingDown = 101,
    RotationUpdate = 102,
    Ping = 103,
    Handshake = 104,
};

// Limits of ours on what a peer may make the client allocate. A tablet's screen is far
// below them; a handshake or an update past them ends the session as malformed data.
inline constexpr int kMaxFramebufferSide = 4096;
inline constexpr qsizetype kMaxInflatedBytes = qsizetype(48) * 1024 * 1024;

inline constexpr char kClientHandshakeName[] = "Corvantine";

int writeHandshake(QDataStream &out);

// Parses at most one message from the front of `buffer`, through `in`, a read-only stream on
// it positioned at its start. On Handled the stream stands just after the message.
ParseResult parseMessage(ServerConnectionData &connection, QByteArray &buffer, QDataStream &in,
                         QDataStream &out, QImage &framebuffer);

} // namespace Rfb

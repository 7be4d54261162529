/*
 * Parses the tablet's messages one at a time and writes the client's own handshake. parseMessage
 * reads the type byte and passes the stream to the handler for that type, which checks the bytes
 * left before it reads. Results go out through the connection's fields and signals and through the
 * framebuffer image. A NeedMoreData answer leaves the stream past the type byte and perhaps
 * further, so the message has to be parsed again from its type byte once more bytes are there.
 */
#include "screenshare_core/rfb-clientprotocol.h"

#include "screenshare-log.h"
#include "screenshare_core/format.h"
#include "shared/enum-format.h"

#include <QIODevice>

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

using namespace screenshare::detail;

namespace Rfb {
namespace {

constexpr qsizetype kInflateStep = 65536;
// Four 16-bit fields and a 32-bit length: 4 * 2 + 4 = 12.
constexpr qsizetype kRectHeaderBytes = 12;

// Counts from the device's current position, so the result shrinks with each read from the stream.
qsizetype remainingBytes(const QDataStream &in)
{
    const QIODevice *device = in.device();
    return device->bytesAvailable();
}

// A rectangle's header plus the position of its pixels, kept as an index into the inflated data.
struct RectEntry
{
    quint16 x;
    quint16 y;
    quint16 width;
    quint16 height;
    qint32 length;
    qsizetype offset;
};

// Inflates one update's block. The tablet ends each block with a sync flush and never
// finishes the stream, so the end marker counts as malformed data; the output is capped
// so that a small block cannot make us allocate without bound.
bool inflateBlock(QByteArrayView compressed, QByteArray &inflated)
{
    // Zeroed allocator fields make zlib use its default allocation functions.
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    inflated.reserve(kInflateStep);
    std::array<Bytef, kInflateStep> scratch;
    int status = Z_OK;
    bool produced = false;
    // 70000 bytes of output take two rounds, 65536 and then 4464, and the partly filled scratch
    // ends the loop. Exactly 65536 bytes fill it, so a further call is needed to learn that
    // nothing is left. An empty block makes no progress on the first call and fails, as nothing
    // was produced.
    do {
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype made = kInflateStep - qsizetype(stream.avail_out);
        // All input taken but the scratch buffer was full: the next call either gives the
        // rest or finds nothing to do, which after earlier output is the block's clean end.
        if (status == Z_BUF_ERROR && produced && stream.avail_in == 0) {
            status = Z_OK;
            break;
        }
        // Z_STREAM_END leaves here too, and the final comparison with Z_OK turns it into a
        // failure.
        if (status != Z_OK)
            break;
        // Tested before appending, so the result stays within 50331648 bytes. The largest full
        // frame, 4096 * 4096 * 2 = 33554432 bytes of pixels, fits with room for headers.
        if (inflated.size() + made > kMaxInflatedBytes) {
            LOG_WARNING(lcRfbClient, "Inflated data exceeds the limit of {} bytes",
                        kMaxInflatedBytes);
            status = Z_MEM_ERROR;
            break;
        }
        inflated.append(reinterpret_cast<const char *>(scratch.data()), made);
        produced = true;
    } while (stream.avail_in > 0 || stream.avail_out == 0);
    // The loop leaves by break and not by return, so zlib's state is released on failure as well.
    inflateEnd(&stream);
    return status == Z_OK;
}

ParseResult handleHandshake(ServerConnectionData &connection, QDataStream &in, QImage &framebuffer)
{
    LOG_DEBUG(lcRfbClient, "handleHandshake()");
    if (remainingBytes(in) < 2) {
        LOG_DEBUG(lcRfbClient, "Missing data server version: {} < {}", remainingBytes(in), 2);
        return ParseResult::NeedMoreData;
    }
    quint16 version = 0;
    in >> version;
    auto serverVersion = static_cast<ScreenShareVersion>(version);
    LOG_DEBUG(lcRfbClient, "Server version:{}", serverVersion);
    // Version 0 is taken as version 1, which selects the one-byte rotation message later on.
    if (serverVersion == ScreenShareVersion::InvalidVersion)
        serverVersion = ScreenShareVersion::Version1;
    // Stored even when the size has yet to arrive; parsing the message again just stores the same
    // value.
    connection.serverVersion = serverVersion;
    if (remainingBytes(in) < 4) {
        LOG_DEBUG(lcRfbClient, "Missing data buffer size: {} < ({}+{})", remainingBytes(in), 2, 2);
        return ParseResult::NeedMoreData;
    }
    quint16 width = 0;
    quint16 height = 0;
    in >> width >> height;
    if (width > kMaxFramebufferSide || height > kMaxFramebufferSide) {
        LOG_WARNING(lcRfbClient, "Frame buffer size {}x{} exceeds the limit of {} pixels a side",
                    width, height, kMaxFramebufferSide);
        return ParseResult::Failed;
    }
    // The 16-bit format gives the two bytes per pixel that the update's row copy counts on. The
    // image is replaced before the signal, so a directly connected slot finds the new size. A zero
    // side yields a null image, on which fill does nothing.
    framebuffer = QImage(width, height, QImage::Format_RGB16);
    framebuffer.fill(Qt::white);
    LOG_DEBUG(lcRfbClient, "Created frame buffer with size: {}", framebuffer.size());
    Q_EMIT connection.framebufferResized();
    return ParseResult::Handled;
}

ParseResult handleFrameBufferUpdate(ServerConnectionData &connection, const QByteArray &buffer,
                                    QDataStream &in, QImage &framebuffer)
{
    LOG_DEBUG(lcRfbClient, "Handle framebuffer update rawData: {} fb size:{}", buffer.size(),
              framebuffer.size());
    if (remainingBytes(in) < 6) {
        LOG_DEBUG(lcRfbClient, "FrameBufferUpdate missing header data");
        return ParseResult::NeedMoreData;
    }
    quint16 count = 0;
    qint32 signedLength = 0;
    in >> count >> signedLength;
    const auto length = qsizetype(quint32(signedLength));
    if (remainingBytes(in) < length) {
        LOG_DEBUG(lcRfbClient, "FrameBufferUpdate missing data. Size: {} vs {}", remainingBytes(in),
                  length);
        return ParseResult::NeedMoreData;
    }
    const qsizetype start = in.device()->pos();
    // The view borrows from `buffer` without copying. The device position serves as an index into
    // it, which holds because the stream runs over that same buffer from its start: for a message
    // at the front, 1 + 2 + 4 header bytes put the block at 7.
    const QByteArrayView compressed(buffer.constData() + start, length);
    in.skipRawData(static_cast<int>(length));

    QByteArray inflated;
    if (!inflateBlock(compressed, inflated)) {
        LOG_WARNING(lcRfbClient, "Failed to read zstream");
        return ParseResult::Failed;
    }

    QDataStream data(inflated);
    std::vector<RectEntry> entries;
    // All headers are checked before any pixel is written, so a truncated update fails with the
    // framebuffer untouched.
    for (int i = 0; i < count; ++i) {
        const qsizetype left = inflated.size() - data.device()->pos();
        if (left < kRectHeaderBytes) {
            LOG_WARNING(lcRfbClient, "Inflated data missing header, rect: {} size: {} vs {}", i,
                        left, kRectHeaderBytes);
            return ParseResult::Failed;
        }
        RectEntry entry {};
        data >> entry.x >> entry.y >> entry.width >> entry.height >> entry.length;
        const qsizetype afterHeader = left - kRectHeaderBytes;
        // Compared as unsigned, so a length of -1 counts as 4294967295 and is refused; the skip
        // below then gets a non-negative length.
        if (afterHeader < qsizetype(quint32(entry.length))) {
            LOG_WARNING(lcRfbClient, "Inflated data missing rect data, rect: {} size: {} vs {}", i,
                        afterHeader, quint32(entry.length));
            return ParseResult::Failed;
        }
        // The first rectangle's pixels start at 12; if they take 800 bytes, the second header is
        // at 812 and its pixels at 824.
        entry.offset = data.device()->pos();
        data.skipRawData(entry.length);
        entries.push_back(entry);
    }

    // Uniting a null rectangle with another gives the other, so the first entry needs no special
    // case. An update with no rectangles reports a null one.
    QRect bounds;
    for (const RectEntry &entry : entries) {
        const QRect rect(entry.x, entry.y, entry.width, entry.height);
        bounds = bounds.united(rect);
        // A rectangle that does not fit is skipped alone; the others are still drawn and the
        // update counts as handled.
        if (int(entry.x) + entry.width > framebuffer.width()) {
            LOG_WARNING(lcRfbClient, "update rect width outside of framebuffer");
            continue;
        }
        if (int(entry.y) + entry.height > framebuffer.height()) {
            LOG_WARNING(lcRfbClient, "update rect height outside of framebuffer");
            continue;
        }
        const qsizetype rowBytes = qsizetype(entry.width) * 2;
        // Keeps the copy inside the inflated data: 10x4 pixels need 80 bytes, so at offset 12
        // there must be at least 92.
        if (entry.offset + rowBytes * entry.height > inflated.size()) {
            LOG_WARNING(lcRfbClient, "update rect outside of incoming buffer");
            continue;
        }
        // Copied row by row because incoming rows are packed while QImage pads its scan lines to
        // four bytes: three pixels are 6 bytes in the data but 8 in the image.
        for (int j = 0; j < entry.height; ++j) {
            // scanLine detaches a shared image first, so copies handed out keep their pixels.
            uchar *row = framebuffer.scanLine(entry.y + j) + qsizetype(entry.x) * 2;
            std::memcpy(row, inflated.constData() + entry.offset + j * rowBytes, size_t(rowBytes));
        }
        LOG_DEBUG(lcRfbClient, "Wrote to framebuffer: height {}->{}", entry.y,
                  entry.y + entry.height);
    }
    LOG_DEBUG(lcRfbClient, "Emitting frame buffer updated: {} for {} rectangles", bounds,
              entries.size());
    Q_EMIT connection.framebufferUpdated(bounds);
    return ParseResult::Handled;
}

ParseResult handleCursorUpdate(ServerConnectionData &connection, QDataStream &in)
{
    if (remainingBytes(in) < 4) {
        LOG_DEBUG(lcRfbClient, "handleCursorUpdate not enough data yet. Size: {} vs {}",
                  remainingBytes(in), 4);
        return ParseResult::NeedMoreData;
    }
    quint16 x = 0;
    quint16 y = 0;
    in >> x >> y;
    connection.cursor = QPoint(x, y);
    Q_EMIT connection.cursorUpdated(connection.cursor);
    return ParseResult::Handled;
}

ParseResult handleRotationUpdate(ServerConnectionData &connection, QDataStream &in)
{
    // The width of this message depends on the version from the handshake; before one arrives, the
    // default of version 2 applies and four bytes are expected.
    const int needed = connection.serverVersion == ScreenShareVersion::Version1 ? 1 : 4;
    if (remainingBytes(in) < needed) {
        LOG_DEBUG(lcRfbClient, "handleRotationUpdate not enough data yet. Size: {} vs {}",
                  remainingBytes(in), needed);
        return ParseResult::NeedMoreData;
    }
    if (needed == 1) {
        qint8 flag = 0;
        in >> flag;
        // Version 1 sends a flag, mapped here to an angle so that both versions emit the same
        // signal.
        Q_EMIT connection.rotationChanged(flag == 1 ? 0 : 270);
    } else {
        qint32 angle = 0;
        in >> angle;
        Q_EMIT connection.rotationChanged(angle);
    }
    return ParseResult::Handled;
}

} // namespace

int writeHandshake(QDataStream &out)
{
    LOG_DEBUG(lcRfbClient, "Writing handshake");
    // Raw bytes, since streaming a C string would put a length in front and include the
    // terminator. With the version this makes 10 + 2 = 12 bytes.
    out.writeRawData(kClientHandshakeName, int(sizeof(kClientHandshakeName) - 1));
    out << quint16(ScreenShareVersion::Version2);
    return 0;
}

ParseResult parseMessage(ServerConnectionData &connection, QByteArray &buffer, QDataStream &in,
                         QDataStream &out, QImage &framebuffer)
{
    Q_UNUSED(out);
    if (remainingBytes(in) < 1)
        return ParseResult::NeedMoreData;
    qint8 signedType = 0;
    in >> signedType;
    // Back to unsigned, so a byte of 200, read as -56, is matched and logged as 200.
    const auto type = quint8(signedType);
    switch (static_cast<ServerToClientType>(type)) {
    case ServerToClientType::FrameBufferUpdate:
        return handleFrameBufferUpdate(connection, buffer, in, framebuffer);
    case ServerToClientType::CursorUpdate:
        return handleCursorUpdate(connection, in);
    case ServerToClientType::ServerShuttingDown:
        return ParseResult::Shutdown;
    case ServerToClientType::RotationUpdate:
        return handleRotationUpdate(connection, in);
    case ServerToClientType::Ping:
        connection.lastPing = QDateTime::currentDateTimeUtc();
        return ParseResult::Handled;
    case ServerToClientType::Handshake:
        return handleHandshake(connection, in, framebuffer);
    }
    // Without framing the length of an unknown message cannot be told, so there is no next message
    // to skip to.
    LOG_WARNING(lcRfbClient, "Unknown ServerToClientType received: {}", type);
    return ParseResult::Failed;
}

} // namespace Rfb

/*
 * Builds the tablet's messages as byte arrays: a type byte, then any fields in big-endian order,
 * which is QDataStream's default. A screen update takes three steps: updateMessage clips the
 * rectangles and lays out headers and pixels, deflateSyncFlushed compresses them, and
 * rawUpdateMessage puts type, count and length in front. No state is kept between calls, so one
 * update never depends on another.
 */
#include "frame-writer.h"

#include <QDataStream>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>

namespace tablet {
namespace {

// The single deflate call must fit its whole result into the buffer, hence deflateBound plus 64
// spare bytes. A sync flush puts out all the input without ending the stream; finish ends it.
QByteArray deflateSyncFlushed(const QByteArray &data, bool finish)
{
    z_stream stream {};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 64, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, finish ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(out.size() - qsizetype(stream.avail_out));
    deflateEnd(&stream);
    return out;
}

QByteArray typed(std::uint8_t type)
{
    return QByteArray(1, char(type));
}

} // namespace

// Seven bytes: version 2 at 1404 by 1872 gives 68 00 02 05 7c 07 50 in hex.
QByteArray handshakeMessage(std::uint16_t version, int width, int height)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint8(104) << quint16(version) << quint16(width) << quint16(height);
    return bytes;
}

QByteArray rawUpdateMessage(std::uint16_t count, const QByteArray &inflated, bool finishStream)
{
    const QByteArray block = deflateSyncFlushed(inflated, finishStream);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint8(0) << quint16(count) << quint32(block.size());
    // Raw, because the length is already written and operator<< would add another.
    out.writeRawData(block.constData(), int(block.size()));
    return bytes;
}

QByteArray updateMessage(const QImage &screen, const std::vector<QRect> &rects)
{
    const QImage image = screen.format() == QImage::Format_RGB16
        ? screen
        : screen.convertToFormat(QImage::Format_RGB16);
    QByteArray inflated;
    QDataStream out(&inflated, QIODevice::WriteOnly);
    std::uint16_t count = 0;
    for (const QRect &wanted : rects) {
        const QRect rect = wanted.intersected(image.rect());
        if (rect.isEmpty())
            continue;
        // Two bytes a pixel: 468 by 234 gives rows of 936 bytes and a block of 219024.
        const int rowBytes = rect.width() * 2;
        out << quint16(rect.x()) << quint16(rect.y()) << quint16(rect.width())
            << quint16(rect.height()) << qint32(rowBytes * rect.height());
        // RGB16 rows hold their pixels least significant byte first on this machine, as
        // the protocol wants them.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            out.writeRawData(reinterpret_cast<const char *>(image.constScanLine(y)) + rect.x() * 2,
                             rowBytes);
        // Rectangles wholly off the screen are not counted, so the count matches the headers
        // written.
        ++count;
    }
    return rawUpdateMessage(count, inflated);
}

QByteArray cursorMessage(int x, int y)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint8(100) << quint16(x) << quint16(y);
    return bytes;
}

QByteArray rotationMessage(std::int32_t degrees)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint8(102) << qint32(degrees);
    return bytes;
}

// Has the type of rotationMessage, but is two bytes long instead of five.
QByteArray rotationFlagMessage(std::int8_t flag)
{
    QByteArray bytes = typed(102);
    bytes.append(char(flag));
    return bytes;
}

QByteArray pingMessage()
{
    return typed(103);
}

QByteArray shutdownMessage()
{
    return typed(101);
}

QImage defaultPictureForTests(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 255) / std::max(1, width - 1),
                                (y * 255) / std::max(1, height - 1), ((x + y) * 16) & 0xff));
    return image;
}

// The explicit length keeps the zero byte, at which a plain literal would end.
bool isClientHandshake(const QByteArray &bytes)
{
    return bytes == QByteArray("Corvantine\x00\x02", 12);
}

} // namespace tablet

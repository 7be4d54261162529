/*
 * Feeds hand-built server messages to Rfb::parseMessage and checks the result, the bytes consumed,
 * the signals and the framebuffer. The tablet helpers build whole messages, rectBytes() builds the
 * inflated content of an update, and parseOnce() makes a single parser pass. What the parser
 * remembers between messages sits in the ServerConnectionData and the framebuffer, so a test that
 * needs a handshake first passes the same pair again, while table rows start with a fresh pair.
 */
#include "frame-writer.h"
#include "screenshare_core/rfb-clientprotocol.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QSignalSpy>

#include <cstring>

namespace {

using Rfb::ParseResult;

// One parser pass over `bytes` as the session makes it.
struct Pass
{
    ParseResult result;
    // Stream position after the pass, counted from the start of the bytes given.
    qsizetype consumed;
};

// The parser gets the same bytes twice, as an array and as a stream over it. The check for an
// empty reply holds for every message used here, so a message that the parser answers would need
// another helper.
Pass parseOnce(Rfb::ServerConnectionData &connection, QByteArray bytes, QImage &framebuffer)
{
    QDataStream in(bytes);
    QByteArray reply;
    QDataStream out(&reply, QIODevice::WriteOnly);
    const ParseResult result = Rfb::parseMessage(connection, bytes, in, out, framebuffer);
    EXPECT_TRUE(reply.isEmpty());
    return {result, in.device()->pos()};
}

// Makes neighbouring pixels differ, so that a shifted or swapped copy shows. RGB16 keeps 5, 6 and
// 5 bits per colour: pixel (1, 1) is set as (37, 53, 22) but reads back as (33, 52, 16). Compare
// it only with other RGB16 images, not with the formula.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37) & 0xff, (y * 53) & 0xff, ((x + y) * 11) & 0xff));
    return image;
}

// Builds one rectangle: a 12-byte big-endian header, then the pixels. The length is a parameter of
// its own so that a test can make it disagree with the pixels.
QByteArray rectBytes(int x, int y, int width, int height, qint32 length, const QByteArray &pixels)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint16(x) << quint16(y) << quint16(width) << quint16(height) << length;
    // Raw, because the stream operator would put a length of its own before the bytes.
    out.writeRawData(pixels.constData(), int(pixels.size()));
    return bytes;
}

TEST(RfbProtocol, clientHandshakeIsTheNameAndVersionTwo)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    EXPECT_EQ(Rfb::writeHandshake(out), 0);
    // The explicit 12 is needed because the literal holds a zero byte: ten letters, then 0 and 2.
    // Without it the array would end after the letters.
    EXPECT_EQ(bytes, QByteArray("Corvantine\x00\x02", 12));
}

// Every message cut short anywhere waits for more, and whole it is consumed exactly.
TEST(RfbProtocol, aMessageCutShortWaitsAndWholeIsConsumedExactly)
{
    const QImage screen = picture(8, 6);
    struct Row
    {
        const char *name;
        QByteArray message;
    };
    const std::vector<Row> rows {
        {"handshake", tablet::handshakeMessage(2, 8, 6)},
        {"cursor", tablet::cursorMessage(3, 4)},
        {"rotation", tablet::rotationMessage(90)},
        {"update", tablet::updateMessage(screen, {QRect(1, 1, 5, 4), QRect(0, 0, 2, 2)})},
    };
    for (const Row &row : rows) {
        // Starts at 0, so an empty buffer is covered too, and ends one byte short of the whole
        // message.
        for (qsizetype cut = 0; cut < row.message.size(); ++cut) {
            // Fresh for each cut, because even a handshake cut short can leave its version in the
            // connection.
            Rfb::ServerConnectionData connection;
            QImage framebuffer(8, 6, QImage::Format_RGB16);
            const Pass pass = parseOnce(connection, row.message.left(cut), framebuffer);
            EXPECT_EQ(pass.result, ParseResult::NeedMoreData) << row.name << " cut at " << cut;
        }
        Rfb::ServerConnectionData connection;
        QImage framebuffer(8, 6, QImage::Format_RGB16);
        // The extra bytes stand for a following message: the parser has to stop at the end of its
        // own.
        const Pass pass = parseOnce(connection, row.message + "trailing", framebuffer);
        EXPECT_EQ(pass.result, ParseResult::Handled) << row.name;
        EXPECT_EQ(pass.consumed, row.message.size()) << row.name;
    }
}

TEST(RfbProtocol, typeBytesWithoutAMessageFailTheSession)
{
    // One byte is enough to fail, with no wait for more data. Where char is signed, 200 is stored
    // as -56, but the byte is the same and has to be read as unsigned.
    for (int type : {1, 99, 105, 200, 255}) {
        Rfb::ServerConnectionData connection;
        QImage framebuffer;
        EXPECT_EQ(parseOnce(connection, QByteArray(1, char(type)), framebuffer).result,
                  ParseResult::Failed)
            << "type " << type;
    }
}

TEST(RfbProtocol, pingShutdownAndCursorAreRead)
{
    Rfb::ServerConnectionData connection;
    QImage framebuffer;
    // Set a minute back so that a ping that leaves the time untouched fails the check below, which
    // allows five seconds for a slow run.
    connection.lastPing = QDateTime::currentDateTimeUtc().addSecs(-60);
    EXPECT_EQ(parseOnce(connection, tablet::pingMessage(), framebuffer).result,
              ParseResult::Handled);
    EXPECT_GT(connection.lastPing, QDateTime::currentDateTimeUtc().addSecs(-5));
    EXPECT_EQ(parseOnce(connection, tablet::shutdownMessage(), framebuffer).result,
              ParseResult::Shutdown);

    QSignalSpy cursor(&connection, &Rfb::ServerConnectionData::cursorUpdated);
    // The largest 16-bit value shows that coordinates are read as unsigned: 65535 and not -1.
    EXPECT_EQ(parseOnce(connection, tablet::cursorMessage(0xFFFF, 7), framebuffer).result,
              ParseResult::Handled);
    ASSERT_EQ(cursor.size(), 1);
    EXPECT_EQ(cursor.at(0).at(0).toPoint(), QPoint(65535, 7));
}

TEST(RfbProtocol, handshakeMakesAWhiteFramebufferWithinOurLimit)
{
    struct Row
    {
        int width;
        int height;
        ParseResult result;
    };
    // The limit itself is still accepted and one more is not; each side is tested on its own, the
    // width in the third row and the height in the last.
    const std::vector<Row> rows {
        {1404, 1872, ParseResult::Handled},
        {Rfb::kMaxFramebufferSide, Rfb::kMaxFramebufferSide, ParseResult::Handled},
        {Rfb::kMaxFramebufferSide + 1, 10, ParseResult::Failed},
        {10, 65535, ParseResult::Failed},
    };
    for (const Row &row : rows) {
        Rfb::ServerConnectionData connection;
        QSignalSpy resized(&connection, &Rfb::ServerConnectionData::framebufferResized);
        QImage framebuffer;
        EXPECT_EQ(
            parseOnce(connection, tablet::handshakeMessage(2, row.width, row.height), framebuffer)
                .result,
            row.result)
            << row.width << "x" << row.height;
        if (row.result == ParseResult::Handled) {
            EXPECT_EQ(framebuffer.size(), QSize(row.width, row.height));
            EXPECT_EQ(framebuffer.format(), QImage::Format_RGB16);
            // The last pixel shows that the white fill reaches the far corner.
            EXPECT_EQ(framebuffer.pixel(row.width - 1, row.height - 1), qRgb(255, 255, 255));
            EXPECT_EQ(resized.size(), 1);
        } else {
            // A refused size must leave no trace: no image allocated and no resize signalled.
            EXPECT_TRUE(framebuffer.isNull());
            EXPECT_EQ(resized.size(), 0);
        }
    }
}

TEST(RfbProtocol, rotationFollowsTheServerVersion)
{
    struct Row
    {
        const char *name;
        QByteArray handshake; // empty: none before the rotation
        QByteArray rotation;
        int degrees;
    };
    // Up to version 1 the message carries a flag, where 1 means 0 degrees and the other values
    // tried, 0 and 2, mean 270. Version 2 carries the angle itself, and so does a rotation that
    // arrives before any handshake.
    const std::vector<Row> rows {
        {"version 0 is version 1, flag 1", tablet::handshakeMessage(0, 4, 4),
         tablet::rotationFlagMessage(1), 0},
        {"version 1, flag 0", tablet::handshakeMessage(1, 4, 4), tablet::rotationFlagMessage(0),
         270},
        {"version 1, flag 2", tablet::handshakeMessage(1, 4, 4), tablet::rotationFlagMessage(2),
         270},
        {"version 2 angle", tablet::handshakeMessage(2, 4, 4), tablet::rotationMessage(90), 90},
        {"before any handshake", {}, tablet::rotationMessage(180), 180},
    };
    for (const Row &row : rows) {
        Rfb::ServerConnectionData connection;
        QImage framebuffer;
        if (!row.handshake.isEmpty()) {
            ASSERT_EQ(parseOnce(connection, row.handshake, framebuffer).result,
                      ParseResult::Handled);
        }
        // Created after the handshake, so the count below covers the rotation message alone.
        QSignalSpy rotation(&connection, &Rfb::ServerConnectionData::rotationChanged);
        const Pass pass = parseOnce(connection, row.rotation, framebuffer);
        EXPECT_EQ(pass.result, ParseResult::Handled) << row.name;
        EXPECT_EQ(pass.consumed, row.rotation.size()) << row.name;
        ASSERT_EQ(rotation.size(), 1) << row.name;
        EXPECT_EQ(rotation.at(0).at(0).toInt(), row.degrees) << row.name;
    }
}

TEST(RfbProtocol, aShortHandshakeKeepsTheVersionItRead)
{
    Rfb::ServerConnectionData connection;
    QImage framebuffer;
    // Three bytes are enough for the version but not for the size. Version 0 is stored as
    // Version1, and the value stays although the pass asks for more data.
    EXPECT_EQ(parseOnce(connection, tablet::handshakeMessage(0, 4, 4).left(3), framebuffer).result,
              ParseResult::NeedMoreData);
    EXPECT_EQ(connection.serverVersion, Rfb::ScreenShareVersion::Version1);
}

// Rectangles at and past the framebuffer's edges, and rectangles whose pixels the block does
// not hold: those are skipped, the rest applied, and the bounding box covers all of them.
TEST(RfbProtocol, rectanglesOutsideTheFramebufferAreSkipped)
{
    struct Row
    {
        const char *name;
        QRect rect;
        bool applied;
    };
    // The framebuffer is 10 by 8. A rectangle at x 6 with width 4 ends at 10 and fits, while x 7
    // ends at 11 and does not; likewise y 6 with height 2 ends at 8 and y 7 at 9.
    const std::vector<Row> rows {
        {"inside", QRect(2, 3, 4, 2), true},
        {"touching the right edge", QRect(6, 0, 4, 2), true},
        {"one past the right edge", QRect(7, 0, 4, 2), false},
        {"touching the bottom", QRect(0, 6, 3, 2), true},
        {"one past the bottom", QRect(0, 7, 3, 2), false},
    };
    for (const Row &row : rows) {
        Rfb::ServerConnectionData connection;
        QImage framebuffer(10, 8, QImage::Format_RGB16);
        framebuffer.fill(Qt::white);
        QSignalSpy updated(&connection, &Rfb::ServerConnectionData::framebufferUpdated);
        // The pixels come from a picture large enough for every row's rectangle.
        const QImage source = picture(row.rect.right() + 1, row.rect.bottom() + 1);
        QByteArray pixels;
        // Copied row by row at two bytes per pixel, because QImage pads its scan lines to four
        // bytes: a row 3 pixels wide has 6 bytes of pixels in a line of 8.
        for (int y = row.rect.top(); y <= row.rect.bottom(); ++y)
            pixels.append(reinterpret_cast<const char *>(source.constScanLine(y))
                              + row.rect.x() * 2,
                          row.rect.width() * 2);
        const QByteArray inflated = rectBytes(row.rect.x(), row.rect.y(), row.rect.width(),
                                              row.rect.height(), qint32(pixels.size()), pixels);
        EXPECT_EQ(parseOnce(connection, tablet::rawUpdateMessage(1, inflated), framebuffer).result,
                  ParseResult::Handled)
            << row.name;
        ASSERT_EQ(updated.size(), 1) << row.name;
        // Reported for skipped rectangles as well, so the signal does not prove that anything was
        // drawn.
        EXPECT_EQ(updated.at(0).at(0).toRect(), row.rect) << row.name;
        const QPoint corner = row.rect.topLeft();
        if (row.applied) {
            EXPECT_EQ(framebuffer.pixel(corner), source.pixel(corner)) << row.name;
            EXPECT_EQ(framebuffer.pixel(row.rect.bottomRight()),
                      source.pixel(row.rect.bottomRight()))
                << row.name;
        } else {
            // The corner lies inside the framebuffer even for the skipped rows, so white here
            // shows that such a rectangle is left out whole and not clipped.
            EXPECT_EQ(framebuffer.pixel(corner), qRgb(255, 255, 255)) << row.name;
        }
    }
}

TEST(RfbProtocol, anUpdateBeforeTheHandshakeDrawsNothingButIsReported)
{
    Rfb::ServerConnectionData connection;
    QImage framebuffer;
    QSignalSpy updated(&connection, &Rfb::ServerConnectionData::framebufferUpdated);
    // With no framebuffer yet the message is still consumed and counts as handled, so an early
    // update does not end the session.
    EXPECT_EQ(parseOnce(connection, tablet::updateMessage(picture(4, 4), {QRect(0, 0, 4, 4)}),
                        framebuffer)
                  .result,
              ParseResult::Handled);
    EXPECT_EQ(updated.size(), 1);
    EXPECT_TRUE(framebuffer.isNull());
}

TEST(RfbProtocol, malformedBlocksFailTheSession)
{
    // 4 by 2 pixels at two bytes each are 16 bytes; with its header the rectangle below takes 28.
    const QByteArray pixels(4 * 2 * 2, '\x11');
    const QByteArray oneRect = rectBytes(0, 0, 4, 2, qint32(pixels.size()), pixels);
    struct Row
    {
        const char *name;
        QByteArray message;
        ParseResult result;
    };
    QByteArray emptyBlock;
    {
        QDataStream out(&emptyBlock, QIODevice::WriteOnly);
        // Written by hand to get a compressed length of 0. The helper's block for no data differs:
        // it is accepted in the table below.
        out << quint8(0) << quint16(0) << quint32(0);
    }
    // A length that runs past the end of the block fails the session: -1 is read as 4294967295. A
    // length that fits the block but is too small for the rectangle, 2 bytes where 4 by 2 pixels
    // need 16, only skips that rectangle.
    const std::vector<Row> rows {
        {"finished stream", tablet::rawUpdateMessage(1, oneRect, true), ParseResult::Failed},
        {"compressed length 0", emptyBlock, ParseResult::Failed},
        {"flushed empty block", tablet::rawUpdateMessage(0, {}), ParseResult::Handled},
        {"second header missing", tablet::rawUpdateMessage(2, oneRect), ParseResult::Failed},
        {"rect data shorter than its length",
         tablet::rawUpdateMessage(1, oneRect.left(oneRect.size() - 1)), ParseResult::Failed},
        {"negative length is a huge one",
         tablet::rawUpdateMessage(1, rectBytes(0, 0, 1, 1, -1, "ab")), ParseResult::Failed},
        {"pixels beyond the block are skipped",
         tablet::rawUpdateMessage(1, rectBytes(0, 0, 4, 2, 2, "ab")), ParseResult::Handled},
    };
    for (const Row &row : rows) {
        Rfb::ServerConnectionData connection;
        QImage framebuffer(8, 8, QImage::Format_RGB16);
        framebuffer.fill(Qt::white);
        EXPECT_EQ(parseOnce(connection, row.message, framebuffer).result, row.result) << row.name;
        // Holds even where the first rectangle is complete and only the second header is missing,
        // so nothing may be drawn before the whole block has been checked.
        EXPECT_EQ(framebuffer.pixel(0, 0), qRgb(255, 255, 255)) << row.name;
    }
}

TEST(RfbProtocol, inflationPastOurLimitFailsTheSession)
{
    // A small block that inflates far beyond any screen.
    const QByteArray huge(Rfb::kMaxInflatedBytes + 1, '\0');
    Rfb::ServerConnectionData connection;
    QImage framebuffer(8, 8, QImage::Format_RGB16);
    const QByteArray message = tablet::rawUpdateMessage(1, huge);
    // Makes sure that the message itself is small, so the failure comes from the inflated size.
    ASSERT_LT(message.size(), 1024 * 1024);
    EXPECT_EQ(parseOnce(connection, message, framebuffer).result, ParseResult::Failed);
}

TEST(RfbProtocol, aFullScreenUpdateArrivesWholeAndCopiesKeepTheirPixels)
{
    const QImage screen = picture(1404, 1872);
    Rfb::ServerConnectionData connection;
    QImage framebuffer;
    ASSERT_EQ(parseOnce(connection, tablet::handshakeMessage(2, 1404, 1872), framebuffer).result,
              ParseResult::Handled);
    // QImage copies share their pixels until one of them is written. The parser's write has to
    // detach, or this copy would change along with the framebuffer.
    const QImage before = framebuffer;
    ASSERT_EQ(
        parseOnce(connection, tablet::updateMessage(screen, {screen.rect()}), framebuffer).result,
        ParseResult::Handled);
    // The whole images can be compared because both are RGB16 and the update covers all 1404 by
    // 1872 pixels, 5256576 bytes.
    EXPECT_EQ(framebuffer, screen);
    // In the new picture this pixel is far from white, so a copy that still shared its pixels
    // would show here.
    EXPECT_EQ(before.pixel(5, 5), qRgb(255, 255, 255));
}

} // namespace

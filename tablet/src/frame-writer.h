#pragma once

// The tablet's side of the framebuffer protocol: each function gives the bytes of one
// message. An update's block is a fresh zlib stream ended with a sync flush and left
// unfinished, as the desktop expects.

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace tablet {

QByteArray handshakeMessage(std::uint16_t version, int width, int height);
// Rectangles of `screen` (any format; sent as RGB565), each clipped to the screen.
QByteArray updateMessage(const QImage &screen, const std::vector<QRect> &rects);
// An update from rectangle headers and pixel bytes given as they are, for malformed input.
QByteArray rawUpdateMessage(std::uint16_t count, const QByteArray &inflated,
                            bool finishStream = false);
QByteArray cursorMessage(int x, int y);
QByteArray rotationMessage(std::int32_t degrees);
QByteArray rotationFlagMessage(std::int8_t flag);
QByteArray pingMessage();
QByteArray shutdownMessage();

// A small picture of plain colours in distinct places, for tests of what arrives.
QImage defaultPictureForTests(int width, int height);

// The 12 bytes the desktop writes when the channel opens.
bool isClientHandshake(const QByteArray &bytes);

} // namespace tablet

// The tablet's byte stream on the screen-share channel, cut into deliveries as the session
// cuts it: the parser must consume whole messages only, never read past the bytes it has,
// and keep the frame buffer within its limit.

#include "screenshare_core/rfb-clientprotocol.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the delivery size, the rest is the stream.
    const std::size_t step = 1 + data[0] % 64;
    Rfb::ServerConnectionData connection;
    QImage framebuffer;
    QByteArray buffer;
    for (std::size_t at = 1; at < size; at += step) {
        buffer.append(reinterpret_cast<const char *>(data + at),
                      qsizetype(std::min(step, size - at)));
        for (;;) {
            QDataStream in(buffer);
            QByteArray reply;
            QDataStream out(&reply, QIODevice::WriteOnly);
            const Rfb::ParseResult result
                = Rfb::parseMessage(connection, buffer, in, out, framebuffer);
            if (!reply.isEmpty())
                std::abort();
            if (framebuffer.width() > Rfb::kMaxFramebufferSide
                || framebuffer.height() > Rfb::kMaxFramebufferSide)
                std::abort();
            if (result != Rfb::ParseResult::Handled)
                break;
            const qint64 consumed = in.device()->pos();
            if (consumed <= 0 || consumed > buffer.size())
                std::abort();
            buffer.remove(0, consumed);
        }
        if (buffer.size() > qsizetype(size))
            std::abort();
    }
    return 0;
}

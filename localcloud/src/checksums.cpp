#include "checksums.h"

#include <QCryptographicHash>
#include <QList>

#include <isa-l/crc.h>

#include <algorithm>
#include <limits>

namespace localcloud {

quint32 crc32c::extend(quint32 crc, QByteArrayView data)
{
    // ISA-L keeps the register inverted between calls: it takes the inverted seed and gives
    // the inverted result. Its length is an int, so large data go in pieces.
    quint32 state = ~crc;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    qsizetype left = data.size();
    while (left > 0) {
        const int piece = int(std::min<qsizetype>(left, std::numeric_limits<int>::max() / 2));
        state = crc32_iscsi(const_cast<unsigned char *>(bytes), piece, state);
        bytes += piece;
        left -= piece;
    }
    return ~state;
}

QByteArray googHash(quint32 crc)
{
    const char bigEndian[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    return "crc32c=" + QByteArray(bigEndian, 4).toBase64();
}

std::optional<quint32> crc32cFromGoogHash(QByteArrayView value)
{
    std::optional<QByteArray> text;
    for (const QByteArray &part : value.toByteArray().split(',')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.size() >= 7 && trimmed.first(7).toLower() == "crc32c=")
            text = trimmed.mid(7);
    }
    if (!text)
        return std::nullopt;
    const auto decoded
        = QByteArray::fromBase64Encoding(*text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 4)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8)
        | quint32(bytes[3]);
}

QByteArray sha256Hex(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool isBlobName(QByteArrayView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace localcloud

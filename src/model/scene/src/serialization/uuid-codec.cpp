/*
 * Converts a UUID to two 64-bit numbers, back again and to JSON, with the byte order reversed
 * against toRfc4122().
 */
#include "serialization/uuid-codec.h"

namespace serialization {

std::array<std::uint64_t, 2> uuidChunks(const QUuid &uuid)
{
    // Byte 0 of the stored form is the last byte of the standard form.
    const QByteArray standard = uuid.toRfc4122();
    std::array<std::uint64_t, 2> chunks {};
    for (int i = 0; i < 16; ++i) {
        const auto byte = static_cast<std::uint8_t>(standard[15 - i]);
        // Byte 9 of the stored form, for example, is standard[6] and lands in bits 8 to 15 of the
        // second chunk.
        chunks[i / 8] |= std::uint64_t(byte) << (8 * (i % 8));
    }
    return chunks;
}

QUuid uuidFromChunks(std::uint64_t first, std::uint64_t second)
{
    QByteArray standard(16, '\0');
    const std::uint64_t chunks[2] = {first, second};
    for (int i = 0; i < 16; ++i)
        standard[15 - i] = static_cast<char>(chunks[i / 8] >> (8 * (i % 8)));
    return QUuid::fromRfc4122(standard);
}

QJsonObject uuidJson(const QUuid &uuid)
{
    const auto chunks = uuidChunks(uuid);
    QJsonObject object;
    for (int i = 0; i < 2; ++i) {
        QJsonObject halves;
        // A JSON number is a double, exact only up to 53 bits, so the halves go in separately.
        halves.insert(QStringLiteral("h"), static_cast<double>(chunks[i] >> 32));
        halves.insert(QStringLiteral("l"), static_cast<double>(chunks[i] & 0xFFFFFFFFu));
        object.insert(QString::number(i + 1), halves);
    }
    return object;
}

} // namespace serialization

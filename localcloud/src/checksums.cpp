/*
 * Computes the two digests that the sync calls use and converts them to and from text. CRC-32C is
 * a plain running value that the caller passes back in to continue, while SHA-256 keeps its state
 * in an OpenSSL context owned by the hashing object. OpenSSL refusing data trips an assertion; a
 * failure while finishing a digest gives an empty result instead.
 */
#include "checksums.h"

#include "pestd/assert.h"

#include <QIODevice>
#include <QList>

#include <openssl/evp.h>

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
        // Half of INT_MAX bounds a piece: 3 GiB take four calls, three of 1073741823 bytes and one
        // of 3. The state carried over makes the result equal to that of a single call.
        const int piece = int(std::min<qsizetype>(left, std::numeric_limits<int>::max() / 2));
        state = crc32_iscsi(const_cast<unsigned char *>(bytes), piece, state);
        bytes += piece;
        left -= piece;
    }
    return ~state;
}

QByteArray googHash(quint32 crc)
{
    // Shifting fixes the byte order whatever the machine's own; a CRC of 0 becomes
    // "crc32c=AAAAAA==".
    const char bigEndian[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    return "crc32c=" + QByteArray(bigEndian, 4).toBase64();
}

std::optional<quint32> crc32cFromGoogHash(QByteArrayView value)
{
    std::optional<QByteArray> text;
    for (const QByteArray &part : value.toByteArray().split(',')) {
        const QByteArray trimmed = part.trimmed();
        // Only the prefix is compared without regard to case: base64 text is case-sensitive and
        // must stay as it came. A later match overwrites an earlier one.
        if (trimmed.size() >= 7 && trimmed.first(7).toLower() == "crc32c=")
            text = trimmed.mid(7);
    }
    if (!text)
        return std::nullopt;
    const auto decoded
        = QByteArray::fromBase64Encoding(*text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 4)
        return std::nullopt;
    // Read as unsigned, since a signed char of 0x80 or more would be sign-extended and spoil the
    // higher bits.
    const auto *bytes = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8)
        | quint32(bytes[3]);
}

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    PESTD_ASSERT(m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) == 1,
                 "a SHA-256 context");
}

Sha256::~Sha256() = default;

void Sha256::Free::operator()(evp_md_ctx_st *context) const
{
    EVP_MD_CTX_free(context);
}

void Sha256::addData(QByteArrayView data)
{
    const int added = EVP_DigestUpdate(m_context.get(), data.data(), size_t(data.size()));
    PESTD_ASSERT(added == 1, "SHA-256 takes the data");
}

bool Sha256::addData(QIODevice &device)
{
    char buffer[16 * 1024];
    for (;;) {
        const qint64 read = device.read(buffer, sizeof buffer);
        if (read < 0)
            return false;
        // Zero bytes can mean the end or a device with nothing to give at the moment; atEnd tells
        // them apart.
        if (read == 0)
            return device.atEnd();
        addData(QByteArrayView(buffer, read));
    }
}

QByteArray Sha256::hex() const
{
    // Finishing a copy leaves this one open for more data, as Qt's result() did.
    std::unique_ptr<evp_md_ctx_st, Free> copy(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1
        || EVP_DigestFinal_ex(copy.get(), digest, &length) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

QByteArray sha256Hex(QByteArrayView data)
{
    Sha256 hash;
    hash.addData(data);
    return hash.hex();
}

bool isBlobName(QByteArrayView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace localcloud

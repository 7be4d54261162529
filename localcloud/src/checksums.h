#pragma once

// The checksums of what the sync calls carry: CRC-32C (Castagnoli) in the "x-goog-hash" field,
// as four big-endian bytes in padded standard base64, and the SHA-256 that names file blobs.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

class QIODevice;
struct evp_md_ctx_st;

namespace localcloud {

namespace crc32c {
// Continues a CRC-32C over more data; the CRC of no data is 0.
quint32 extend(quint32 crc, QByteArrayView data);
inline quint32 value(QByteArrayView data)
{
    return extend(0, data);
}
} // namespace crc32c

// "crc32c=" and the CRC's base64 text, the value of an x-goog-hash field.
QByteArray googHash(quint32 crc);
inline QByteArray googHashOf(QByteArrayView data)
{
    return googHash(crc32c::value(data));
}
// The CRC-32C that an x-goog-hash value names (its last "crc32c=" part, as clients read it);
// none when it names none or its text is not four bytes of base64.
std::optional<quint32> crc32cFromGoogHash(QByteArrayView value);

// SHA-256 taken over data that come in pieces, through OpenSSL: Qt's own took ten times as
// long, and the service takes it of every blob that goes up, as clients name them.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView data);
    // False when the device could not be read to its end.
    bool addData(QIODevice &device);
    // The 64 lower-case hex digits of what was added so far.
    QByteArray hex() const;

private:
    struct Free
    {
        void operator()(evp_md_ctx_st *context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
};

// The SHA-256 of the data as 64 lower-case hex digits.
QByteArray sha256Hex(QByteArrayView data);
// 64 lower-case hex digits: the only form a blob's name takes, in a path or a body.
bool isBlobName(QByteArrayView text);

// The SHA-256 of no bytes, a name that clients never ask for.
inline constexpr QByteArrayView EmptyContentHash
    = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

} // namespace localcloud

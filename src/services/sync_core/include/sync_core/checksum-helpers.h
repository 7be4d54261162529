#pragma once

// Payload checksums of the cloud's object storage: uploads send the CRC-32C of their body in
// "x-goog-hash", downloads are checked against the CRC-32C or MD5 that the reply's
// "x-goog-hash" carries. The texts are base64, the CRC-32C of its four big-endian bytes.

#include "pestd/expected.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>

class File;
class QIODevice;

namespace http {
class Reply;
}

namespace qzsync {

enum class ChecksumKind { Crc32c = 0, Md5 = 1, None = 2 };

struct PayloadChecksum
{
    ChecksumKind kind = ChecksumKind::None;
    // The base64 text as the header gave it; empty for None.
    QByteArray value;
};

// The CRC-32C of the whole file; its position is unchanged afterwards. No value when the
// file is closed, cannot be rewound or fails to read.
std::optional<std::uint32_t> checksumHelper(File &file);
std::optional<std::uint32_t> crc32cToNative(const QByteArray &text);
QByteArray crc32cToBase64(std::uint32_t crc);

// Without the "crc32c=" prefix; empty when the file's checksum cannot be computed.
QByteArray generateXGoogHash(File &file);
QByteArray generateXGoogHash(const QByteArray &data);

PayloadChecksum extractChecksumHeader(const http::Reply &reply);

pestd::expected<void, std::string> verifyCrc32c(File &file, const QByteArray &expectedText);
pestd::expected<void, std::string> verifyCrc32c(const QByteArray &data,
                                                const QByteArray &expectedText);
// From the device's position to its end.
pestd::expected<void, std::string> md5Helper(QIODevice &device, const QByteArray &expectedText);
pestd::expected<void, std::string> md5Helper(const QByteArray &data,
                                             const QByteArray &expectedText);
pestd::expected<void, std::string> verifyMd5(File &file, const QByteArray &expectedText);
pestd::expected<void, std::string> verifyMd5(const QByteArray &data,
                                             const QByteArray &expectedText);

pestd::expected<void, std::string> verifyPayloadChecksum(File &file, const http::Reply &reply);
pestd::expected<void, std::string> verifyPayloadChecksum(const QByteArray &data,
                                                         const http::Reply &reply);

} // namespace qzsync

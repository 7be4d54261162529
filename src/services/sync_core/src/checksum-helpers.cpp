/*
 * Computes CRC32C and MD5 checksums of payloads, held in memory or in an open file, and compares
 * them with base64 text such as a reply's checksum header. verifyPayloadChecksum reads the kind
 * from the header and hands the payload to the matching check. The file checks read from the start
 * and then put the position back, so a caller can run them in the middle of its own reading or
 * writing. A mismatch comes back as error text, and so does a reply that carries no checksum.
 */
#include "sync_core/checksum-helpers.h"

#include "crc32c.h"
#include "sync-log.h"

#include "filesystem/file.h"
#include "http/reply.h"
#include "pestd/scope_guard.h"

#include <QCryptographicHash>
#include <QList>
#include <QUrl>

#include <array>
#include <memory>

namespace qzsync {
namespace {

// Bytes asked for in one read: with full reads, a file of 1,200,000 bytes takes two of 524,288,
// one of 151,424 and a last one that returns 0.
constexpr qint64 checksumBufferSize = 512 * 1024;

// Decoding is strict: by default Qt skips characters outside the alphabet, and damaged text would
// turn into some other value instead of an error.
std::optional<QByteArray> decodeBase64(const QByteArray &text)
{
    const auto decoded
        = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

// Puts the file back where it was, whichever way the caller leaves.
pestd::scope_guard restorePosition(File &file)
{
    // The guard keeps a reference, so the file must outlive it, and the caller must hold the guard
    // in a variable: a discarded one would seek back at once. A failed seek is logged and leaves
    // the checksum's result as it is.
    const qint64 position = file.pos();
    return pestd::scope_guard([&file, position] {
        if (!file.seek(position))
            LOG_WARNING(lcSynchronizer,
                        "Failed to rewind back the position after checksum calculation");
    });
}

// computeActual returns the checksum, empty if it could not be computed, and the payload's size,
// which serves the mismatch message. It runs after the expected text has been decoded, so an
// unusable expected value costs no read of the file.
template<typename Source>
pestd::expected<void, std::string> verifyCrc32cValue(const QByteArray &expectedText,
                                                     const Source &computeActual)
{
    const auto expected = crc32cToNative(expectedText);
    if (!expected)
        return pestd::make_unexpected(std::string("no expected crc32 value provided"));
    const auto actual = computeActual();
    if (!actual.first)
        return pestd::make_unexpected(std::string("Failed to calculate checksum"));
    if (*actual.first == *expected)
        return {};
    return pestd::make_unexpected(
        fmt::format("crc32c checksum mismatch: actual={:#0x} != expected={:#0x} ({} byte(s))",
                    *actual.first, *expected, actual.second));
}

// feed adds the payload to the digest, which lets the device and in-memory forms share the rest.
// The comparison is between raw digest bytes, not their base64 text.
template<typename Feed>
pestd::expected<void, std::string> compareMd5(const QByteArray &expectedText, const Feed &feed)
{
    const auto expected = decodeBase64(expectedText);
    if (!expected)
        return pestd::make_unexpected(
            fmt::format("Failed to base64 decode hash value {:?} ({} byte(s))",
                        expectedText.toStdString(), expectedText.size()));
    QCryptographicHash digest(QCryptographicHash::Md5);
    feed(digest);
    const QByteArray actual = digest.result();
    if (actual == *expected)
        return {};
    return pestd::make_unexpected(
        fmt::format("md5 checksum mismatch: actual={} != expected={}", actual, *expected));
}

// Source is a File or a QByteArray, and overload resolution picks the check for it.
// ChecksumKind::None is an error, so an unverified payload is not reported as verified.
template<typename Source>
pestd::expected<void, std::string> verifyPayload(Source &source, const http::Reply &reply)
{
    const PayloadChecksum checksum = extractChecksumHeader(reply);
    switch (checksum.kind) {
    case ChecksumKind::Crc32c:
        return verifyCrc32c(source, checksum.value);
    case ChecksumKind::Md5:
        return verifyMd5(source, checksum.value);
    case ChecksumKind::None:
        return pestd::make_unexpected(std::string("No verification found"));
    }
    PESTD_ASSERT(false, "unreachable checksum kind");
    return pestd::make_unexpected(std::string());
}

} // namespace

// The file must already be open. An empty file gives the valid checksum 0, so callers have to test
// the optional itself and not its value.
std::optional<std::uint32_t> checksumHelper(File &file)
{
    if (!file.isOpen()) {
        LOG_WARNING(lcSynchronizer, "Device is not open for reading");
        return std::nullopt;
    }
    // Set up before the first seek, so that each return below, a read error's included, puts the
    // position back.
    const pestd::scope_guard restore = restorePosition(file);
    if (!file.seek(0)) {
        LOG_WARNING(lcSynchronizer, "Failed to rewind device for checksumming");
        return std::nullopt;
    }
    // Left as allocated: a small file's read fills a few of its bytes, and zeroing all of them
    // cost more than the checksum of a document's file.
    const auto buffer = std::make_unique_for_overwrite<char[]>(checksumBufferSize);
    std::uint32_t crc = 0;
    for (;;) {
        const qint64 count = file.read(buffer.get(), checksumBufferSize);
        if (count == 0)
            return crc;
        // The checksum of the bytes before a read error would describe a file that is not
        // there: an upload would announce it and a download would be compared with it.
        if (count < 0)
            return std::nullopt;
        // The checksum so far seeds the next block, which makes the result equal to one pass over
        // the whole file and to what the in-memory overloads compute for the same bytes.
        crc = crc32c::Extend(crc, buffer.get(), static_cast<std::size_t>(count));
    }
}

std::optional<std::uint32_t> crc32cToNative(const QByteArray &text)
{
    const auto decoded = decodeBase64(text);
    if (!decoded || decoded->size() != 4) {
        LOG_WARNING(lcSynchronizer, "Failed to base64 decode hash value {:?} ({} byte(s))",
                    text.toStdString(), text.size());
        return std::nullopt;
    }
    // The bytes come most significant first: "EjRWeA==" decodes to 12 34 56 78 and gives
    // 0x12345678. They are read as unsigned, because a negative char would spread its sign over
    // the higher bits.
    const auto *bytes = reinterpret_cast<const unsigned char *>(decoded->constData());
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16)
        | (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

// The inverse of crc32cToNative: 0x12345678 becomes "EjRWeA==". Shifting fixes the byte order
// whatever the machine's own is.
QByteArray crc32cToBase64(std::uint32_t crc)
{
    const std::array<char, 4> bytes = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    return QByteArray(bytes.data(), 4).toBase64();
}

// An empty result means failure and nothing else, since four bytes always encode to eight
// characters.
QByteArray generateXGoogHash(File &file)
{
    const auto crc = checksumHelper(file);
    if (!crc) {
        LOG_CRITICAL(lcSynchronizer, "Failed to generate payload checksum.");
        return {};
    }
    return crc32cToBase64(*crc);
}

QByteArray generateXGoogHash(const QByteArray &data)
{
    return crc32cToBase64(
        crc32c::Extend(0, data.constData(), static_cast<std::size_t>(data.size())));
}

// A header such as "crc32c=EjRWeA==, md5=..." is split at its commas. The prefix is matched in a
// lower-case copy but the value is cut from the original, because base64 is case sensitive;
// cutting by length also keeps the padding's equals signs. If a kind is repeated, its last value
// counts.
PayloadChecksum extractChecksumHeader(const http::Reply &reply)
{
    std::optional<QByteArray> crc32c;
    std::optional<QByteArray> md5;
    const QByteArray header = reply.header(http::Header::xGoogHash);
    for (const QByteArray &part : header.split(',')) {
        const QByteArray trimmed = part.trimmed();
        const QByteArray lower = trimmed.toLower();
        if (lower.startsWith("md5="))
            md5 = trimmed.mid(4);
        else if (lower.startsWith("crc32c="))
            crc32c = trimmed.mid(7);
    }
    // CRC32C wins when both kinds are present.
    if (crc32c)
        return {ChecksumKind::Crc32c, *crc32c};
    if (md5)
        return {ChecksumKind::Md5, *md5};
    // Query and user info can carry credentials, so the URL is logged without them.
    LOG_WARNING(
        lcSynchronizer, "No payload checksum found for url={}",
        reply.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment));
    return {};
}

pestd::expected<void, std::string> verifyCrc32c(File &file, const QByteArray &expectedText)
{
    return verifyCrc32cValue(expectedText, [&file] {
        const auto crc = checksumHelper(file);
        const auto device = file.device();
        return std::pair(crc, device ? device->size() : qint64(0));
    });
}

pestd::expected<void, std::string> verifyCrc32c(const QByteArray &data,
                                                const QByteArray &expectedText)
{
    return verifyCrc32cValue(expectedText, [&data] {
        return std::pair(std::optional(crc32c::Extend(0, data.constData(),
                                                      static_cast<std::size_t>(data.size()))),
                         data.size());
    });
}

// Reads from the device's current position to its end, so the caller rewinds first, as verifyMd5
// does.
pestd::expected<void, std::string> md5Helper(QIODevice &device, const QByteArray &expectedText)
{
    return compareMd5(expectedText,
                      [&device](QCryptographicHash &digest) { digest.addData(&device); });
}

pestd::expected<void, std::string> md5Helper(const QByteArray &data, const QByteArray &expectedText)
{
    return compareMd5(expectedText, [&data](QCryptographicHash &digest) { digest.addData(data); });
}

pestd::expected<void, std::string> verifyMd5(File &file, const QByteArray &expectedText)
{
    if (!file.isOpen())
        return pestd::make_unexpected(std::string("Unable to open file for md5 verification"));
    const pestd::scope_guard restore = restorePosition(file);
    if (!file.seek(0))
        return pestd::make_unexpected(std::string("Failed to rewind file"));
    const auto device = file.device();
    // The helper's own message is replaced here by one fixed text; the in-memory overload passes
    // the detailed one on.
    if (!device || !md5Helper(*device, expectedText))
        return pestd::make_unexpected(std::string("md5 checksum failed"));
    return {};
}

pestd::expected<void, std::string> verifyMd5(const QByteArray &data, const QByteArray &expectedText)
{
    return md5Helper(data, expectedText);
}

pestd::expected<void, std::string> verifyPayloadChecksum(File &file, const http::Reply &reply)
{
    return verifyPayload(file, reply);
}

pestd::expected<void, std::string> verifyPayloadChecksum(const QByteArray &data,
                                                         const http::Reply &reply)
{
    return verifyPayload(data, reply);
}

} // namespace qzsync

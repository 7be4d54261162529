/*
 * Checks page files by walking their structure: the text header gives a version, then version 6 is
 * skipped block by block and version 5 by its layers, lines and points. For other versions the
 * walk ends after the header. The steps share the file's read position, so each one must start
 * where the last stopped. A decoder registered for the whole process can then read the file a
 * second time from the start, once the walk has succeeded.
 */
#include "entryfile/qzfile.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include <QFileInfo>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace entry::file {

namespace {

// The prefix takes 32 of these bytes, which leaves 11 for the version text.
constexpr qint64 kHeaderSize = 43;
constexpr std::string_view kHeaderPrefix = "Corvantine .lines file, version=";
constexpr std::uint32_t kMaxLayers = 10;
constexpr std::uint32_t kMaxLines = 0x1FFFF;
constexpr std::uint32_t kMaxPoints = 30000;
constexpr qint64 kLineHeaderSize = 20;
constexpr qint64 kPointSize = 24;

std::uint32_t littleEndian32(const unsigned char *bytes)
{
    // Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. The bytes are widened before the
    // shift, because a shift by 24 in a signed int could reach the sign bit.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

// False when fewer than 4 bytes were there.
bool readCount(File &file, std::uint32_t &count)
{
    std::array<unsigned char, 4> bytes {};
    if (file.read(reinterpret_cast<char *>(bytes.data()), 4) != 4)
        return false;
    count = littleEndian32(bytes.data());
    return true;
}

// A move that may not pass the file's end.
bool boundedMove(File &file, qint64 to, qint64 fileSize)
{
    // The bound is tested before the seek, and the position after it, so a seek that reports
    // success but lands elsewhere fails too.
    return to <= fileSize && file.seek(to) && file.pos() == to;
}

// Null means that only the structure is checked. It is atomic because it may be set while another
// thread verifies a file; the release store pairs with the acquire load in verifyPageFile.
std::atomic<PageDecoder> g_pageDecoder {nullptr};

std::string seekError(qint64 from, qint64 to, qint64 fileSize)
{
    return fmt::format("Unable to seek from {} to {}, fileSize:{}", from, to, fileSize);
}

} // namespace

// Reads from the current position, so the file must stand at its start. On success it is left at
// byte 43, where the version 5 and 6 walks begin.
pestd::expected<int, std::string> parseVersion(File &file)
{
    // One byte more than the header, left zero, so the version text always ends inside.
    std::array<char, kHeaderSize + 1> buffer {};
    const qint64 count = file.read(buffer.data(), kHeaderSize);
    if (count != kHeaderSize) {
        return pestd::make_unexpected(
            fmt::format("Read {} header bytes from {}, expected {}", count,
                        QFileInfo(file.fileName()).fileName().toStdString(), kHeaderSize));
    }
    if (std::string_view(buffer.data(), kHeaderPrefix.size()) != kHeaderPrefix) {
        return pestd::make_unexpected(
            fmt::format("Invalid header prefix in file {}",
                        QFileInfo(file.fileName()).fileName().toStdString()));
    }
    // As the C conversion reads it: blanks, a sign, digits up to the first other character.
    errno = 0;
    const long version = std::strtol(buffer.data() + kHeaderPrefix.size(), nullptr, 10);
    // Text without digits converts to 0 and fails the first test. The errno test is needed where
    // long has 32 bits: an overflow then gives INT_MAX, which the range test alone would let
    // through.
    if (version < 1 || version > INT_MAX || errno == ERANGE)
        return pestd::make_unexpected(std::string("unable to convert version to number"));
    return static_cast<int>(version);
}

// Gives true after a skipped block, false at the end of the file and an error for a broken block.
// The distance is the first four header bytes as a number plus the fifth byte: a header at 43 with
// 10 and 2 there leads from 51 to 63.
pestd::expected<bool, std::string> skipV6Block(File &file, qint64 fileSize)
{
    std::array<unsigned char, 8> header {};
    const qint64 count = file.read(reinterpret_cast<char *>(header.data()), 8);
    // Reading nothing means that the last block ended exactly at the file's end. One to seven
    // bytes are a header cut short and fall through to the error.
    if (count == 0)
        return false;
    if (count != 8)
        return pestd::make_unexpected(fmt::format("failed to read header at {}", file.pos()));
    const qint64 from = file.pos();
    const qint64 to = from + qint64(littleEndian32(header.data())) + qint64(header[4]);
    if (!boundedMove(file, to, fileSize))
        return pestd::make_unexpected(seekError(from, to, fileSize));
    return true;
}

// Counts are checked against their limits before they drive a loop or a move, so a damaged count
// can't cause a very long walk. A line takes 20 bytes of header, 4 for its point count and 24 for
// each point: with 2 points, 72 bytes.
pestd::expected<void, std::string> v5Integrity(File &file, qint64 fileSize)
{
    std::uint32_t layers = 0;
    if (!readCount(file, layers))
        return pestd::make_unexpected(std::string("Unable to read layers"));
    if (layers > kMaxLayers)
        return pestd::make_unexpected(
            fmt::format("Invalid number of layers:{}", static_cast<std::int32_t>(layers)));
    for (std::uint32_t layer = 0; layer < layers; ++layer) {
        std::uint32_t lines = 0;
        if (!readCount(file, lines))
            return pestd::make_unexpected(std::string("Unable to read num lines"));
        if (lines > kMaxLines)
            return pestd::make_unexpected(
                fmt::format("Invalid number of lines:{}", static_cast<std::int32_t>(lines)));
        for (std::uint32_t line = 0; line < lines; ++line) {
            const qint64 start = file.pos();
            if (!boundedMove(file, start + kLineHeaderSize, fileSize))
                return pestd::make_unexpected(seekError(start, start + kLineHeaderSize, fileSize));
            std::uint32_t points = 0;
            if (!readCount(file, points))
                return pestd::make_unexpected(std::string("Unable to read num points"));
            if (points > kMaxPoints)
                return pestd::make_unexpected(
                    fmt::format("Invalid number of points:{}", static_cast<std::int32_t>(points)));
            if (!boundedMove(file, file.pos() + kPointSize * points, fileSize))
                return pestd::make_unexpected(std::string("Unable to skip over points"));
        }
    }
    char extra = 0;
    // The layers must use up the file exactly. A read that returns 0 counts as the end as well, in
    // case atEnd did not report it.
    if (file.atEnd() || file.read(&extra, 1) == 0)
        return {};
    return pestd::make_unexpected(fmt::format("Still data at end {}", file.pos()));
}

namespace {

pestd::expected<int, std::string> walkPageFile(File &file)
{
    const qint64 fileSize = FileSystem::instance().size(file.fileName());
    auto version = parseVersion(file);
    if (!version)
        return version;
    if (version.unwrap_as() == 6) {
        // The loop ends because a skipped block moves at least the 8 header bytes forward and no
        // move may pass fileSize.
        for (;;) {
            auto skipped = skipV6Block(file, fileSize);
            if (!skipped)
                return pestd::make_unexpected(std::move(skipped).unwrap_error_as());
            if (!skipped.unwrap_as())
                return 6;
        }
    }
    if (version.unwrap_as() == 5) {
        if (auto checked = v5Integrity(file, fileSize); !checked)
            return pestd::make_unexpected(std::move(checked).unwrap_error_as());
        return 5;
    }
    return version;
}

} // namespace

void setPageDecoder(PageDecoder decoder)
{
    g_pageDecoder.store(decoder, std::memory_order_release);
}

// The file must be open and at its start. On success the position is where the walk ended, with or
// without a decoder, so callers see no difference.
pestd::expected<int, std::string> verifyPageFile(File &file)
{
    if (!file.isOpen())
        return pestd::make_unexpected(std::string("file is not open"));
    auto version = walkPageFile(file);
    const PageDecoder decode = g_pageDecoder.load(std::memory_order_acquire);
    // A failed walk returns here, so the decoder runs only on files whose structure has passed.
    if (!version || !decode)
        return version;
    const qint64 walked = file.pos();
    if (!file.seek(0))
        return pestd::make_unexpected(std::string("Unable to seek to the start"));
    if (auto decoded = decode(file); !decoded)
        return pestd::make_unexpected(std::move(decoded).unwrap_error_as());
    if (!file.seek(walked))
        return pestd::make_unexpected(fmt::format("Unable to seek back to {}", walked));
    return version;
}

pestd::expected<int, std::string> verifyPageFile(const QString &path)
{
    // Closed when it goes, whatever the outcome.
    const std::unique_ptr<File> file = FileSystem::instance().openFile(path);
    if (!file || !file->open(File::Read | File::Binary))
        return pestd::make_unexpected(std::string("Unable to open file"));
    return verifyPageFile(*file);
}

} // namespace entry::file

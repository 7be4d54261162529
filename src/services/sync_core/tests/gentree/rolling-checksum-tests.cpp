/*
 * Checks a checksum that adds and subtracts 32-byte hashes as big-endian 64-bit lanes, each
 * wrapping alone, so that terms can come in any order and a subtraction undoes an addition. Input
 * of another size must end the process.
 */
#include "gentree/rolling-checksum.h"

#include <gtest/gtest.h>

namespace {

using qzsync::RollingChecksum;

RollingChecksum::Raw rawOf(const qzsync::Hash &hash)
{
    return hash.bytes();
}

TEST(RollingChecksum, sumsLanesWithoutCarryInAnyOrder)
{
    EXPECT_EQ(RollingChecksum().toString(), std::string(64, '0'));
    const auto empty = rawOf(qzsync::Hash());
    const auto abc = rawOf(qzsync::hashData("abc"));
    // The first lane of the empty digest, e3b0c44298fc1c14, doubles to 1c761888531f83828; the
    // leading 1 is dropped, not carried, which leaves c761888531f83828.
    RollingChecksum twice;
    twice += empty;
    twice += empty;
    EXPECT_EQ(twice.toString(), "c761888531f8382835f7e99132df72484f5c83c8c9372698492b3236f0a570aa");
    RollingChecksum ab(empty);
    ab += abc;
    RollingChecksum ba(abc);
    ba += empty;
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(ab.toString(), "9e28db0227fdebfedc3d35a6f71ddb47d7b1a387fab30de858a6987d6a52ce02");
    ab -= abc;
    EXPECT_EQ(ab, RollingChecksum(empty));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(ab.raw().data()), 32).toHex().toStdString(),
              ab.toString());
    EXPECT_EQ(ab.toHash().bytes(), ab.raw());

    // Byte 7 is the lowest byte of the first lane: one added to eight ff bytes wraps that lane to
    // zero, and the other lanes stay as they were.
    RollingChecksum::Raw one {};
    one[7] = 1;
    RollingChecksum::Raw full {};
    std::fill(full.begin(), full.begin() + 8, 0xff);
    RollingChecksum wrap(full);
    wrap += one;
    EXPECT_EQ(wrap, RollingChecksum());
    RollingChecksum below;
    below -= one;
    EXPECT_EQ(below.toString().substr(0, 16), "ffffffffffffffff");
    EXPECT_EQ(below.toString().substr(16), std::string(48, '0'));
}

TEST(RollingChecksum, refusesInputsOfAnotherSize)
{
    const std::vector<std::uint8_t> shorter(31), longer(33);
    EXPECT_DEATH(RollingChecksum {std::span<const std::uint8_t>(shorter)},
                 "invalid raw data size: 31");
    EXPECT_DEATH(RollingChecksum {std::span<const std::uint8_t>(longer)},
                 "invalid raw data size: 33");
}

} // namespace

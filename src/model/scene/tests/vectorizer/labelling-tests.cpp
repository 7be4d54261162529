// Labelling with the merge threshold 10: pixels join a neighbour cluster while their colour
// stays within 9 of the cluster's trial average, never across blend bytes, and transparent
// pixels only join clusters whose trial average with them is all zeros.

#include "vectorizer/tracer-test-support.h"

#include <gtest/gtest.h>

#include <vector>

namespace vectorlabellingtests {

using namespace vectortest;

TEST(ClusterLabelling, NeighboursJoinBelowTheMergeThreshold)
{
    struct Row
    {
        const char *name;
        CharPicture picture;
        // Whether the two pixels of the first row end in one cluster.
        bool joined;
    };
    const std::vector<Row> rows = {
        {"equal colours", {{"ab"}, {{'a', 0xFF102030}, {'b', 0xFF102030}}, {}}, true},
        // The trial average (red (0x10 + 0x19) / 2 = 20, blue 8 / 2 = 4) is 5 away in red
        // and 4 in blue: 9.
        {"distance 9 to the trial average",
         {{"ab"}, {{'a', 0xFF100000}, {'b', 0xFF190008}}, {}},
         true},
        {"distance 10 to the trial average",
         {{"ab"}, {{'a', 0xFF100000}, {'b', 0xFF19000A}}, {}},
         false},
        {"transparent beside a colour", {{"ab"}, {{'a', 0xFF102030}, {'b', 0}}, {}}, false},
        // Alpha 1 over two pixels averages to 0: the faint pixel goes with the transparent
        // one, and both with the outside above them.
        {"transparent beside a colour too faint to count",
         {{"ab"}, {{'a', 0x01000000}, {'b', 0}}, {}},
         true},
        {"transparent beside the faintest colour that counts",
         {{"ab"}, {{'a', 0x02000000}, {'b', 0}}, {}},
         false},
        {"equal colours, different blends",
         {{"ab"}, {{'a', 0xFF102030}, {'b', 0xFF102030}}, {{'b', 1}}},
         false},
        {"equal colours, both darken",
         {{"ab"}, {{'a', 0xFF102030}, {'b', 0xFF102030}}, {{'a', 1}, {'b', 1}}},
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TracedPicture picture(row.picture);
        picture.label();
        const bool joined = picture.labelAt(0, 0) == picture.labelAt(1, 0);
        EXPECT_EQ(joined, row.joined);
        // The transparent paper beyond the picture is the outside, label 0.
        EXPECT_EQ(picture.labelAt(2, 0), 0u);
        EXPECT_EQ(picture.labelAt(0, 1), 0u);
    }
}

TEST(ClusterLabelling, APixelBetweenTwoClustersOfOneColourMergesThemIntoTheLowerLabel)
{
    // a and c are apart in the first row; the second row joins them through b.
    TracedPicture picture(
        {{"a.c", "bbb"}, {{'a', 0xFF405060}, {'b', 0xFF405060}, {'c', 0xFF405060}}, {}});
    picture.label();
    const std::uint32_t label = picture.labelAt(0, 0);
    EXPECT_NE(label, 0u);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(picture.labelAt(x, 1), label);
    EXPECT_EQ(picture.labelAt(2, 0), label);
    // The merged record was compacted away at the end of the block.
    std::size_t roots = 0;
    for (std::size_t i = 1; i < picture.fixture.tracer.clusters.size(); ++i)
        roots += picture.fixture.tracer.clusters[i].root == i;
    EXPECT_EQ(roots, 1u);
    const Cluster &cluster = picture.fixture.tracer.clusters[label];
    EXPECT_EQ(cluster.paintedCount, 5);
    EXPECT_EQ(cluster.sumRed, 5 * 0x40);
}

TEST(ClusterLabelling, EqualDistancesWithoutMergeGoToTheClusterAbove)
{
    // Left red 16 and above red 48; the pixel's red 32 is 8 from both trial averages (24 and
    // 40), which are too far apart to merge: the tie goes to the cluster above.
    TracedPicture picture(
        {{".u", "lp"}, {{'u', 0xFF300000}, {'l', 0xFF100000}, {'p', 0xFF200000}}, {}});
    picture.label();
    EXPECT_EQ(picture.labelAt(1, 1), picture.labelAt(1, 0));
    EXPECT_NE(picture.labelAt(1, 1), picture.labelAt(0, 1));
}

TEST(ClusterLabelling, UniformBlocksAreLabelledWhole)
{
    // A picture wider than a block: the first block is all one colour and is labelled as one
    // value; the rest joins it pixel by pixel.
    CharPicture block;
    block.rows = std::vector<std::string>(64, std::string(70, 'a'));
    block.palette = {{'a', 0xFF808080}};
    TracedPicture picture(block);
    ASSERT_TRUE(ColorRaster::isBlockUniform(picture.colors.tile(0), 0));
    picture.label();
    const std::uint32_t label = picture.labelAt(0, 0);
    EXPECT_NE(label, 0u);
    EXPECT_EQ(picture.labelAt(63, 63), label);
    EXPECT_EQ(picture.labelAt(69, 0), label);
    EXPECT_EQ(picture.fixture.tracer.clusters[label].paintedCount, 64 * 70);
    EXPECT_TRUE(ColorRaster::isBlockUniform(picture.labels.tile(0), 0));
}

} // namespace vectorlabellingtests

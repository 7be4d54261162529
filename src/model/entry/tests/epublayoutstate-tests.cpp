/*
 * Exercises the EPUB layout state by itself, without a document or worker. Its setters and read
 * return whether anything changed, which is what most checks here look at.
 */
#include "document/epublayoutstate.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using entry::file::EpubLayout;

// The worker's margins fill only a layout without its own.
TEST(EpubLayoutStateAlone, TheMarginsItWasPagedWith)
{
    EpubLayoutState state;
    EXPECT_EQ(state.margins(), 125.0);
    EpubLayout paged;
    paged.margins = 80.0;
    paged.textScale = 3.0;
    // The default of 125 does not count as a layout of its own, so the 80 is taken over; once 40
    // has been set, the same call keeps 40.
    EpubLayout committed = state.withMarginsOf(paged);
    EXPECT_EQ(committed.margins, 80.0);
    EXPECT_EQ(committed.textScale, 1.0) << "only the margins";

    EpubLayout own;
    own.margins = 40.0;
    EXPECT_TRUE(state.setLayout(own));
    EXPECT_FALSE(state.setLayout(own));
    EXPECT_EQ(state.margins(), 40.0);
    committed = state.withMarginsOf(paged);
    EXPECT_EQ(committed.margins, 40.0);
}

TEST(EpubLayoutStateAlone, ProgressAndTheContentFile)
{
    EpubLayoutState state;
    // A negative value stands for progress that has not been set yet.
    EXPECT_LT(state.progress(), 0);
    EXPECT_TRUE(state.setProgress(0.5));
    EXPECT_FALSE(state.setProgress(0.5));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(state.setProgress(nan));
    EXPECT_TRUE(state.setProgress(nan)) << "a NaN is never the same";

    const QJsonObject content {{"margins", 60.0}, {"fontName", "Serif"}};
    EXPECT_TRUE(state.read(content));
    EXPECT_EQ(state.margins(), 60.0);
    EXPECT_EQ(state.layout().fontName, QStringLiteral("Serif"));
    EXPECT_FALSE(state.read(content));
    EXPECT_FALSE(state.read({})) << "a file without the keys keeps the layout";
    EXPECT_EQ(state.margins(), 60.0);
}

} // namespace

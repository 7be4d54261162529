/*
 * Checks the view state of a document: zoom mode, custom zoom, orientation and background filter.
 * setCustomZoom() and read() both answer with Changes, whose flags say what differs from the state
 * before the call, so the same input given twice in a row must raise no flag. read() takes the
 * JSON of the content file and uses a default where a value is missing or unknown.
 */
#include "document/documentviewsettings.h"

#include <gtest/gtest.h>

namespace {

using ZoomMode = Document::ZoomMode;

// setCustomZoom() also switches the mode to CustomFit and notes the current orientation with the
// zoom. The same numbers therefore count as a change once the view has been turned.
TEST(DocumentViewSettingsAlone, TheCustomZoomIsForTheOrientationItWasSetIn)
{
    DocumentViewSettings view;
    const QPointF center(10, 20);
    const QSizeF page(100, 200);
    DocumentViewSettings::Changes changes = view.setCustomZoom(2.0, center, page);
    EXPECT_TRUE(changes.zoomMode);
    EXPECT_TRUE(changes.customZoom);
    EXPECT_EQ(view.zoomMode(), ZoomMode::CustomFit);
    EXPECT_EQ(view.customZoomOrientation(), Qt::Vertical);

    changes = view.setCustomZoom(2.0, center, page);
    EXPECT_FALSE(changes.zoomMode || changes.customZoom) << "the same zoom again";

    ASSERT_TRUE(view.setOrientation(Qt::Horizontal));
    EXPECT_FALSE(view.setOrientation(Qt::Horizontal));
    changes = view.setCustomZoom(2.0, center, page);
    // The mode was CustomFit already, so turning the view touches just the custom zoom.
    EXPECT_FALSE(changes.zoomMode);
    EXPECT_TRUE(changes.customZoom) << "now for the other orientation";
    EXPECT_EQ(view.customZoomOrientation(), Qt::Horizontal);

    // Another mode keeps the custom zoom for the next return to it.
    EXPECT_TRUE(view.setZoomMode(ZoomMode::FitToWidth));
    EXPECT_FALSE(view.setZoomMode(ZoomMode::FitToWidth));
    changes = view.setCustomZoom(2.0, center, page);
    EXPECT_TRUE(changes.zoomMode);
    // The numbers and the orientation are the same as before. Coming back from another mode is
    // enough to raise this flag.
    EXPECT_TRUE(changes.customZoom);
}

TEST(DocumentViewSettingsAlone, ReadsTheContentFile)
{
    struct Case
    {
        const char *name;
        QJsonObject content;
        ZoomMode mode;
        int orientation;
        double scale;
        QSizeF page;
    };
    // The page size expected when the content gives none.
    const QSizeF defaultPage(1404, 1872);
    const Case cases[] = {
        {"nothing: the defaults", {}, ZoomMode::BestFit, Qt::Vertical, 1.0, defaultPage},
        {"fit to width",
         {{"zoomMode", "fitToWidth"}},
         ZoomMode::FitToWidth,
         Qt::Vertical,
         1.0,
         defaultPage},
        {"fit to height",
         {{"zoomMode", "fitToHeight"}},
         ZoomMode::FitToHeight,
         Qt::Vertical,
         1.0,
         defaultPage},
        {"an unknown mode",
         {{"zoomMode", "zoomy"}},
         ZoomMode::BestFit,
         Qt::Vertical,
         1.0,
         defaultPage},
        {"landscape and custom",
         {{"zoomMode", "customFit"},
          {"orientation", "landscape"},
          {"customZoomScale", 1.5},
          {"customZoomPageWidth", 300},
          {"customZoomPageHeight", 400}},
         ZoomMode::CustomFit,
         Qt::Horizontal,
         1.5,
         QSizeF(300, 400)},
        {"an orientation of another word",
         {{"orientation", "sideways"}},
         ZoomMode::BestFit,
         Qt::Vertical,
         1.0,
         defaultPage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentViewSettings view;
        view.read(c.content);
        EXPECT_EQ(view.zoomMode(), c.mode);
        EXPECT_EQ(view.orientation(), c.orientation);
        EXPECT_EQ(view.customZoomScale(), c.scale);
        EXPECT_EQ(view.customZoomPageSize(), c.page);
        // No case gives a centre, so all expect the default. 936 is half the default height of
        // 1872, and it stays so even where the content sets a page of 300 by 400.
        EXPECT_EQ(view.customZoomCenter(), QPointF(0, 936));
        const DocumentViewSettings::Changes again = view.read(c.content);
        EXPECT_FALSE(again.zoomMode || again.customZoom || again.backgroundFilter)
            << "read twice, nothing changes";
    }
}

// One view goes through several reads, and each answer is measured against what the read before it
// left behind.
TEST(DocumentViewSettingsAlone, AReadAnswersWhatChanged)
{
    DocumentViewSettings view;
    DocumentViewSettings::Changes changes = view.read({{"viewBackgroundFilter", "sepia"}});
    EXPECT_TRUE(changes.backgroundFilter);
    EXPECT_FALSE(changes.zoomMode || changes.customZoom);
    EXPECT_EQ(view.backgroundFilter(), QStringLiteral("sepia"));

    // The filter is the same as before, while the centre moves from 0 to 5 in x, so just the
    // custom zoom has changed.
    changes = view.read({{"viewBackgroundFilter", "sepia"}, {"customZoomCenterX", 5}});
    EXPECT_FALSE(changes.backgroundFilter || changes.zoomMode);
    EXPECT_TRUE(changes.customZoom);

    // A read replaces the whole state rather than adding to it: the absent filter key clears
    // sepia. The centre is 5 again and raises nothing.
    changes = view.read({{"zoomMode", "fitToWidth"}, {"customZoomCenterX", 5}});
    EXPECT_TRUE(changes.backgroundFilter) << "a missing filter is none";
    EXPECT_TRUE(changes.zoomMode);
    EXPECT_FALSE(changes.customZoom);

    // The orientation the file gives is no change of the custom zoom.
    view.setCustomZoom(1.0, {}, {});
    changes = view.read({{"zoomMode", "customFit"}, {"orientation", "landscape"}});
    EXPECT_FALSE(changes.zoomMode);
    EXPECT_EQ(view.orientation(), Qt::Horizontal);
}

} // namespace

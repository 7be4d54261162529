/*
 * Checks the round trip of a reading position between two tables of contents, and the preset rules
 * of the settings, without needing a document. The position cases are rows of one table, each run
 * on a tracker of its own, so no row sees a place saved by another.
 */
#include "epubsettings/chapterpositiontracker.h"
#include "epubsettings/epubsettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using pefm::libs::epub::ChapterPositionTracker;
using pefm::libs::epub::EpubSettings;

namespace {

QList<DocumentChapter> chapters(std::initializer_list<int> pages)
{
    QList<DocumentChapter> toc;
    for (int page : pages) {
        DocumentChapter chapter;
        chapter.page = page;
        toc.append(chapter);
    }
    return toc;
}

// The page and pageCount belong to the before table, newPageCount to the after table; expected is
// -1 where no page can be given.
struct PositionCase
{
    const char *name;
    int page;
    int pageCount;
    QList<DocumentChapter> before;
    QList<DocumentChapter> after;
    int newPageCount;
    int expected;
};

TEST(ChapterPositionTracker, KeepsTheReadingPositionByChapter)
{
    // In the first row page 20 is halfway from 10 to 30, and halfway from 15 to 45 is 30. In the
    // quarter row 1 of 4 gives 0.25, and 10 + 0.25 * 3 = 10.75 rounds to 11. With no pages left
    // the result is clamped to 0.
    const std::vector<PositionCase> cases {
        {"middle of a chapter", 20, 50, chapters({0, 10, 30}), chapters({0, 15, 45}), 75, 30},
        {"last chapter", 40, 50, chapters({0, 10, 30}), chapters({0, 15, 45}), 75, 60},
        {"start of a chapter", 10, 50, chapters({0, 10, 30}), chapters({0, 15, 45}), 75, 15},
        {"empty table", 5, 50, {}, chapters({0}), 50, -1},
        {"before the first chapter", 2, 50, chapters({5, 10}), chapters({5, 10}), 50, -1},
        {"table became shorter", 40, 50, chapters({0, 10, 30}), chapters({0, 15}), 75, -1},
        {"quarter of three pages", 1, 4, chapters({0, 4}), chapters({10, 13}), 20, 11},
        {"no pages left", 20, 50, chapters({0, 10, 30}), chapters({0, 15, 45}), 0, 0},
    };
    for (const PositionCase &row : cases) {
        ChapterPositionTracker tracker;
        tracker.save(row.page, row.pageCount, row.before);
        EXPECT_EQ(tracker.restore(row.after, row.newPageCount), row.expected) << row.name;
        EXPECT_EQ(tracker.restore(row.after, row.newPageCount), -1) << row.name;
    }
}

TEST(EpubSettings, PresetsAndDefaults)
{
    EpubSettings settings;
    EXPECT_EQ(settings.marginPresets(), QList<qreal>({50, 125, 225}));
    EXPECT_EQ(settings.lineHeightPresets(), QList<qreal>({100, 120, 200}));
    EXPECT_EQ(settings.defaultLayout().margins, 125.0);
    EXPECT_EQ(settings.defaultLayout().lineHeight, 100.0);
    EXPECT_FALSE(settings.contextOptions().pageSize.isValid());
    QSignalSpy changed(&settings, &EpubSettings::marginPresetsChanged);
    // Two values are refused and the presets already in force are ignored, so neither call may
    // emit.
    settings.setMarginPresets({1, 2});
    settings.setMarginPresets({50, 125, 225});
    EXPECT_EQ(changed.count(), 0);
    settings.setMarginPresets({10, 20, 30});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.defaultMargins(), 20);
}

} // namespace

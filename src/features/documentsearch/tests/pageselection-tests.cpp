/*
 * Tests the page selection without a library or document: the static page-range text, and that
 * edits are ignored while there is no worker.
 */
#include "documentsearch/pageselection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(PageSelection, GroupedTexts)
{
    const struct
    {
        QList<int> pages;
        const char *text;
    } rows[] = {
        {{0, 1, 2, 5}, "1-3, 6"}, {{3, 7}, "4, 8"}, {{0, 1}, "1-2"}, {{4}, "5"}, {{}, ""},
        {{1, 1, 2}, "2, 2-3"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(PageSelection::groupedText(row.pages), QString::fromUtf8(row.text)) << row.text;
    }
}

TEST(PageSelection, WithoutADocumentOnlyClearingWorks)
{
    PageSelection selection;
    QSignalSpy changed(&selection, &PageSelection::selectionChanged);
    QSignalSpy counted(&selection, &PageSelection::countChanged);
    selection.add(0);
    selection.addRange(0, 3);
    selection.setPageNumbers({1, 2});
    selection.remove(1);
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(changed.size(), 0);
    // clear() needs no worker and reports selectionChanged even when nothing was picked. The count
    // stays 0, so countChanged is not sent.
    selection.clear();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(counted.size(), 0);
    EXPECT_FALSE(selection.containsOriginalPages());
    EXPECT_FALSE(selection.selectionHasText());
}

} // namespace

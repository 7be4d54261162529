/*
 * Checks the order of a document's pages and the lookup from id to index that must stay in step
 * with it. Empty ids hold a place until ensureSize() fills them.
 */
#include "entryfile/pageidlist.h"

#include "entryfile/id-validation.h"

#include "entryfile-test-support.h"

#include <gtest/gtest.h>

namespace {

using eftest::uuid;

TEST(PageIdList, RepeatedIdsKeepTheirFirstPlace)
{
    PageIdList list({uuid(1), uuid(2), uuid(1)});
    EXPECT_EQ(list.indexOf(uuid(1)), 0);
    EXPECT_EQ(list.count(), 2);
    // count() gives the distinct ids, the list all three places.
    EXPECT_EQ(list.toList().size(), 3);
    // Within the constructor's list the first place wins, but an appended repeat moves the lookup
    // to the new end.
    list.append(uuid(1));
    EXPECT_EQ(list.indexOf(uuid(1)), 3);
    EXPECT_EQ(list.at(-1), QString());
    EXPECT_EQ(list.at(4), QString());
    EXPECT_EQ(list.at(1), uuid(2));
    EXPECT_EQ(list.indexOf(uuid(9)), -1);
    EXPECT_TRUE(list.isValidIndex(3));
    EXPECT_FALSE(list.isValidIndex(4));
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.toList().isEmpty());
}

TEST(PageIdList, EnsureSizeGivesEveryPageAnId)
{
    PageIdList list({uuid(1)});
    list.ensureSize(3);
    const QStringList ids = list.toList();
    ASSERT_EQ(ids.size(), 3);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_TRUE(entry::isValidPageId(ids[1]));
    EXPECT_EQ(list.indexOf(ids[1]), 1);
    EXPECT_EQ(list.indexOf(ids[2]), 2);
    EXPECT_FALSE(list.contains(QString()));

    PageIdList two({uuid(1), uuid(2)});
    two.ensureSize(1);
    EXPECT_EQ(two.toList(), (QStringList {uuid(1), uuid(2)}));

    PageIdList holes({uuid(1), QString(), uuid(3)});
    EXPECT_TRUE(holes.contains(QString()));
    // A size of 0 neither shortens the list nor skips the filling of empty places.
    holes.ensureSize(0);
    EXPECT_FALSE(holes.contains(QString()));
    EXPECT_EQ(holes.count(), 3);
}

} // namespace

#include "entryfile/entrytag_merge.h"

#include "entryfile-test-support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// "W20 X10": tags with their moments; "p1:A5" on page p1.
std::vector<TagMoment> tags(const char *text)
{
    std::vector<TagMoment> out;
    for (const QString &word : QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype digits = word.indexOf(QRegularExpression(QStringLiteral("\\d")));
        out.emplace_back(word.left(digits), word.mid(digits).toULongLong());
    }
    return out;
}

std::vector<PageTag> pageTags(const char *text)
{
    std::vector<PageTag> out;
    for (const QString &word : QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(u':');
        const std::vector<TagMoment> moment = tags(parts[1].toLatin1().constData());
        out.emplace_back(moment.front(), parts[0]);
    }
    return out;
}

std::string text(const std::vector<TagMoment> &list)
{
    std::string out;
    for (const TagMoment &tag : list)
        out += (out.empty() ? "" : " ") + tag.name().toStdString()
            + std::to_string(tag.timestamp());
    return out;
}

std::string text(const std::vector<PageTag> &list)
{
    std::string out;
    for (const PageTag &tag : list)
        out += (out.empty() ? "" : " ") + tag.pageId().toStdString() + ":"
            + tag.name().toStdString() + std::to_string(tag.timestamp());
    return out;
}

TEST(TagMerge, Goldens)
{
    const struct
    {
        const char *a;
        const char *b;
        const char *merged;
    } rows[] = {
        // A common maximum X10: Y5 only here and U4 only there lie below it and go.
        {"W20 X10 Y5", "V15 X10 U4", "W20 V15 X10"},
        {"A5", "B3", "A5 B3"},
        {"T10", "T30", "T30"},
        {"T10", "T10", "T10"},
        // T15 is taken as newer while A10 is scanned, so T5 finds no match: two T tags.
        {"A10 T5", "T15", "T15 A10 T5"},
        {"a5 b3", "b3 a5", "a5 b3"},
        {"Ab5", "ab5", "ab5 Ab5"},
        // No shared tag and moment: nothing is dropped.
        {"A10 B2", "C5", "A10 C5 B2"},
        // Newer tags of b met before any common maximum are added in order.
        {"M10", "N30 O20 M10", "N30 O20 M10"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(text(tag::mergedTags(tags(row.a), tags(row.b))), row.merged)
            << row.a << " << " << row.b;
    }
}

TEST(TagMerge, AnEmptySideReturnsTheOtherUnsorted)
{
    EXPECT_EQ(text(tag::mergedTags(tags("A1 B9"), {})), "A1 B9");
    EXPECT_EQ(text(tag::mergedTags({}, tags("A1 B9"))), "A1 B9");
    EXPECT_EQ(text(tag::mergedPageTags(pageTags("p:A1 p:B9"), {})), "p:A1 p:B9");
}

TEST(TagMerge, TheTraceTellsWhatHappened)
{
    eftest::Log log("qz.entryfile.entrytagmerge", true);
    tag::mergedTags(tags("T10"), tags("T30"));
    EXPECT_EQ(log.messages(QtDebugMsg),
              (QStringList {"merging entry tags a:[[\"T\":10]] << b:[[\"T\":30]]",
                            "- merging: [\"T\":10]", "-- found match in other (keep): [\"T\":30]",
                            "--- updated timestamp: 30"}));
    eftest::Log equal("qz.entryfile.entrytagmerge", true);
    EXPECT_EQ(text(tag::mergedTags(tags("A1 B2"), tags("B2 A1"))), "B2 A1");
    EXPECT_TRUE(equal.messages(QtDebugMsg).contains("- equal (nothing to do)"));
    eftest::Log removal("qz.entryfile.entrytagmerge", true);
    tag::mergedTags(tags("W20 X10 Y5"), tags("V15 X10 U4"));
    EXPECT_TRUE(
        removal.messages(QtDebugMsg).contains("- remove 1 tag(s) <= common max [\"X\":10]"));
}

TEST(TagMerge, PageTagsMergePageByPage)
{
    EXPECT_EQ(text(tag::mergedPageTags(pageTags("p2:A5 p1:B9 p1:C3"), pageTags("p3:D1"))),
              "p1:B9 p1:C3 p2:A5 p3:D1");
    EXPECT_EQ(text(tag::mergedPageTags(pageTags("p1:T10 p2:A5"), pageTags("p1:T30 p2:A5"))),
              "p1:T30 p2:A5");
    eftest::Log log("qz.entryfile.entrytagmerge", true);
    EXPECT_EQ(text(tag::mergedPageTags(pageTags("p:A1"), pageTags("p:A1"))), "p:A1");
    EXPECT_TRUE(log.messages(QtDebugMsg).contains("- equal (nothing to do)"));
}

TEST(TagMerge, BucketsByPage)
{
    std::set<QString> pages {QStringLiteral("p0")};
    const auto buckets = tag::mapTagsByPage(pageTags("p2:A1 p1:B2 p2:C3"), pages);
    EXPECT_EQ(pages, (std::set<QString> {"p0", "p1", "p2"}));
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(text(buckets.at(QStringLiteral("p2"))), "p2:A1 p2:C3");
}

} // namespace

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

// prefix0..prefix<count - 1>, all at one moment.
std::vector<TagMoment> numberedTags(const char *prefix, int count, std::uint64_t moment)
{
    std::vector<TagMoment> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(QString::fromLatin1(prefix) + QString::number(i), moment);
    return out;
}

// Copies from elsewhere may hold many tags of one moment (tags without one all read as 0). A
// merge whose sides share none of them searched both runs again for each pair of their tags
// and did not end for hours with a thousand on each side.
TEST(TagMerge, ManyTagsOfOneMomentMergeInOneWalk)
{
    const int count = 1000;
    struct Row
    {
        const char *name;
        std::vector<TagMoment> shared;
        // The tags of the run that the merge keeps.
        std::size_t keptOfRun;
    };
    const std::vector<Row> rows = {
        {"nothing shared: nothing is dropped", {}, 2 * count},
        {"a tag shared at an older moment", {TagMoment(QStringLiteral("S"), 3)}, 2 * count},
        // A common maximum in the run: what only one side has there goes.
        {"a tag shared in the run", {TagMoment(QStringLiteral("S"), 7)}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TagMoment> a = numberedTags("a", count, 7);
        std::vector<TagMoment> b = numberedTags("b", count, 7);
        a.insert(a.end(), row.shared.begin(), row.shared.end());
        b.insert(b.end(), row.shared.begin(), row.shared.end());
        const std::vector<TagMoment> merged = tag::mergedTags(a, b);
        const std::size_t ofRun = std::count_if(
            merged.begin(), merged.end(), [](const auto &tag) { return tag.timestamp() == 7; });
        EXPECT_EQ(ofRun, row.keptOfRun);
        for (const TagMoment &tag : row.shared)
            EXPECT_EQ(std::count(merged.begin(), merged.end(), tag), 1) << tag.name().toStdString();
    }
    // Page by page alike.
    std::vector<PageTag> pageA;
    std::vector<PageTag> pageB;
    for (const TagMoment &tag : numberedTags("a", count, 7))
        pageA.emplace_back(tag, QStringLiteral("p"));
    for (const TagMoment &tag : numberedTags("b", count, 7))
        pageB.emplace_back(tag, QStringLiteral("p"));
    EXPECT_EQ(tag::mergedPageTags(pageA, pageB).size(), 2u * count);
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

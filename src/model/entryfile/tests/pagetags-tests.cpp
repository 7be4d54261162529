/*
 * Checks PageTags, which holds for each page a set of named tags with the moment each was set.
 * Most tests fill it with assign, which replaces earlier content, apply one operation and compare
 * the result as short text. That text keeps apart a page without an entry, "none", and a page
 * whose entry has no tags, an empty string.
 */
#include "entryfile/pagetags.h"

#include "entryfile-test-support.h"

#include <gtest/gtest.h>

namespace {

PageTag tagOn(const char *page, const char *name, std::uint64_t time)
{
    return PageTag(QString::fromLatin1(page), QString::fromLatin1(name), time);
}

// "A1 B2": a page's tags with their moments, names ascending.
std::string text(const std::optional<std::vector<TagMoment>> &tags)
{
    if (!tags)
        return "none";
    std::string out;
    for (const TagMoment &tag : *tags)
        out += (out.empty() ? "" : " ") + tag.name().toStdString()
            + std::to_string(tag.timestamp());
    return out;
}

// Pages a and b stand at indices 0 and 1.
std::int32_t pageIndex(const QString &id)
{
    return id == u"a" ? 0 : (id == u"b" ? 1 : -1);
}

TEST(PageTags, AssignKeepsTheLaterMoment)
{
    // Both orders are tried so that the result can't depend on which of the two comes last in the
    // list.
    for (const auto &order : {std::vector {tagOn("p", "t", 5), tagOn("p", "t", 9)},
                              std::vector {tagOn("p", "t", 9), tagOn("p", "t", 5)}}) {
        PageTags tags;
        tags.assign(order);
        EXPECT_EQ(text(tags.tagsOfPage(QStringLiteral("p"))), "t9");
    }
}

TEST(PageTags, TagsOfPagesTheDocumentLacksAreDropped)
{
    PageTags tags;
    eftest::Log log("qz.document.tags");
    tags.assign({tagOn("a", "A", 1), tagOn("x", "X", 2), tagOn("b", "B", 3)}, pageIndex);
    EXPECT_EQ(log.warnings(), QStringList {"invalid page tag: [\"X\":2, page: x]"});
    EXPECT_EQ(tags.tags().size(), 2u);
    EXPECT_EQ(text(tags.tagsOfPage(QStringLiteral("x"))), "none");

    // Without an index function assign takes every tag, so the unknown page is only sorted out,
    // with a warning, when validTags asks for it.
    tags.assign({tagOn("a", "A", 1), tagOn("gone", "G", 2)});
    eftest::Log valid("qz.document.tags");
    EXPECT_EQ(tags.validTags(pageIndex).size(), 1u);
    EXPECT_EQ(valid.warnings().size(), 1);
}

TEST(PageTags, SetTags)
{
    PageTags tags;
    // Nothing is stored and no names are given, so the call reports no change and creates no entry
    // for the page.
    EXPECT_FALSE(tags.setTags({"p"}, {}, {}, 7));
    EXPECT_TRUE(tags.tags().empty());

    tags.assign({tagOn("p", "A", 1), tagOn("p", "B", 2)});
    EXPECT_TRUE(tags.setTags({"p"}, {}, {}, 7));
    // Both tags are gone but the entry stays, hence an empty string and not "none".
    EXPECT_EQ(text(tags.tagsOfPage(QStringLiteral("p"))), "");

    tags.assign({tagOn("p", "A", 1), tagOn("p", "B", 2)});
    // A is already there and keeps moment 1 instead of taking 7. B is not among the wanted names
    // but survives as one to keep. C is added once at 7 despite being listed twice, and the empty
    // name is skipped.
    tags.setTags({"p"}, {"A", "C", "", "C"}, {"B"}, 7);
    EXPECT_EQ(text(tags.tagsOfPage(QStringLiteral("p"))), "A1 B2 C7");

    // A name of keepTags is never added.
    tags.setTags({"q"}, {"A"}, {"A"}, 8);
    EXPECT_EQ(text(tags.tagsOfPage(QStringLiteral("q"))), "");
    EXPECT_TRUE(tags.setTags({}, {"A"}, {}, 9));
}

TEST(PageTags, TagsOfPagesByIndex)
{
    PageTags tags;
    tags.assign({tagOn("a", "Z", 1), tagOn("a", "Y", 2), tagOn("b", "X", 3)});
    const auto idAt = [](std::int32_t index) {
        return index == 0 ? QStringLiteral("a") : (index == 1 ? QStringLiteral("b") : QString());
    };
    std::string out;
    // The result follows the given indices, repeats included: b, a, then b again. Index 5 has an
    // empty id and adds nothing. Within a page the names ascend, so Y precedes Z.
    for (const PageTag &tag : tags.tagsOfPages({1, 0, 5, 1}, idAt))
        out += tag.pageId().toStdString() + tag.name().toStdString() + " ";
    EXPECT_EQ(out, "bX aY aZ bX ");
}

TEST(PageTags, RenamingKeepsTheFirstOfACollision)
{
    PageTags tags;
    tags.assign({tagOn("p1", "A", 1), tagOn("q", "B", 2)});
    std::string first;
    // The test doesn't assume an order of pages; it asks which one is visited first, since that
    // one wins when p1 is renamed onto the existing q. The winner's tags are kept whole and not
    // joined with the other's: A1 or B2, never both.
    tags.forEachPage([&](const QString &id, const PageTags::TagSet &) {
        if (first.empty())
            first = id.toStdString();
    });
    tags.renamePages({{QStringLiteral("p1"), QStringLiteral("q")}});
    int pages = 0;
    tags.forEachPage([&](const QString &, const PageTags::TagSet &) { ++pages; });
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(text(tags.tagsOfPage(QStringLiteral("q"))), first == "p1" ? "A1" : "B2");
}

TEST(PageTags, IrrelevantTags)
{
    PageTags tags;
    tags.assign({tagOn("1", "A", 1), tagOn("1", "B", 1), tagOn("2", "C", 1)});
    // A tag is irrelevant when it shares no page with the chosen one. B stands beside A on page 1,
    // while C is only on page 2; once page 2 has A as well, C is relevant. An empty choice rules
    // out nothing.
    EXPECT_EQ(tags.irrelevantTags({"A"}), QStringList {"C"});
    tags.assign({tagOn("1", "A", 1), tagOn("1", "B", 1), tagOn("2", "A", 1), tagOn("2", "C", 1)});
    EXPECT_EQ(tags.irrelevantTags({"A"}), QStringList());
    EXPECT_EQ(tags.irrelevantTags({}), QStringList());
    EXPECT_EQ(PageTags().irrelevantTags({"A"}), QStringList());
}

TEST(PageTags, ForEachTagVisitsTheNewestFirst)
{
    PageTags tags;
    tags.assign({tagOn("p", "a", 1), tagOn("p", "b", 3), tagOn("q", "c", 2), tagOn("q", "d", 3)});
    std::string order;
    tags.forEachTag([&](const PageTag &tag) { order += tag.name().toStdString(); });
    // Moments fall from 3 through 2 to 1 across both pages. The tie at 3 has a fixed order too: d
    // before b.
    EXPECT_EQ(order, "dbca");
    // Asking for the entry of an unknown page creates it, with no tags.
    tags.pageEntry(QStringLiteral("empty"));
    EXPECT_EQ(text(tags.tagsOfPage(QStringLiteral("empty"))), "");
}

} // namespace

// Books whose text once went missing, read in the program that tools/run started: imported by
// path, opened at the text size they open with, and searched with the bar's search field for a
// word that stood where text was lost. Debian's Russian packaging guide lost the pages after a
// listing of its third chapter (its sections 3.3 to 3.7, where "showsrc" stands); a pandoc book
// lost a chapter's closing table, and another the rest of a chapter after a raw "<파일>" in its
// Korean text. A book whose one chapter holds two megabytes of text took minutes to lay out,
// and its import ran out of time: the word that ends it is found on its last page. The search
// turns to the word's page and tints it there, over its letters.

#include "road-page-steps.h"

#include "epub-book.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

// The top of the page below the search header.
constexpr int kRoadBookSearchPageTop = 136;

struct LostWords
{
    const char *name;
    // The book's file, or the Markdown pandoc makes it of, or the bytes of the long chapter of
    // epubtest::longChapterBook().
    const char *path;
    const char *markdown;
    const char *title;
    const char *word;
    qsizetype chapterBytes = 0;
};

void PrintTo(const LostWords &row, std::ostream *os)
{
    *os << row.name;
}

class RoadBookWords : public RoadHome, public ::testing::WithParamInterface<LostWords>
{ };

TEST_P(RoadBookWords, TheWordOnceLostIsFoundAndShown)
{
    const LostWords &row = GetParam();
    QString book = home.filePath(QStringLiteral("long-chapter.epub"));
    if (row.chapterBytes > 0)
        ASSERT_TRUE(epubtest::longChapterBook(row.chapterBytes).book.writeZip(book));
    else
        book = row.path ? QString::fromLatin1(row.path)
                        : pandocBook(row.markdown, QString::fromLatin1(row.title));
    ASSERT_TRUE(QFile::exists(book)) << book.toStdString();
    const QString title = QString::fromLatin1(row.title);
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    // The long chapter takes several times as long as the others to import, and more so in a
    // sanitizer build on 2 cores.
    ASSERT_TRUE(road.importAndOpenBook(book, title, 180000));
    const QImage opened = waitForSteady(road.window, 1500);
    ASSERT_FALSE(opened.isNull());

    // The field has the keyboard as soon as the bar opens; Return looks for the word from the
    // page shown, through the book's pages as they are laid out. Ctrl+F opens it wherever the
    // bar's Search button stands, which moves as the bar takes its narrow form for a book's
    // longer page count.
    x.pressChord({XK_Control_L}, XK_f);
    ASSERT_FALSE(waitForChange(road.window, opened, 0.0005, 10000).isNull()) << "no search bar";
    x.type(QString::fromLatin1(row.word));
    const QImage typed = waitForSteady(road.window, 500);
    x.pressReturn();
    // The hit is tinted light blue over the word's letters, the active one deeper; over a
    // listing's own ground the tints mix with it, so any of them counts once the window has
    // changed (by a word's tint at least).
    const auto found = [&](const QImage &now) {
        if (differingShare(now, typed) < 0.0005)
            return false;
        for (const roadsteps::Band &band : roadsteps::tintedRows(now, kRoadBookSearchPageTop)) {
            if (roadsteps::inkIn(now, band.across(now)) > 20)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(windowtest::waitFor([&] { return found(grabWindow(road.window)); }, 180000))
        << "\"" << row.word << "\" is not found in " << row.name << "\n"
        << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

INSTANTIATE_TEST_SUITE_P(
    Books, RoadBookWords,
    ::testing::Values(
        LostWords {"RussianGuideChapter3",
                   "/usr/share/doc/ubuntu-packaging-guide-epub-ru/ubuntu-packaging-guide.epub",
                   nullptr, "Ubuntu Packaging Guide", "showsrc"},
        LostWords {"PandocTableLast", nullptr,
                   "---\ntitle: Harbour Tides\nlang: en\n---\n\n# Tides\n\nThe tides of the "
                   "harbour through the week.\n\n| Day | Tide |\n|-----|------|\n| Monday | "
                   "lowwater |\n| Tuesday | highwater |\n| Friday | springtide |\n\n# Boats\n\n"
                   "The boats at anchor.\n",
                   "Harbour Tides", "springtide"},
        LostWords {"PandocKoreanRawTag", nullptr,
                   "---\ntitle: Korean Settings\nlang: ko\n---\n\n# 설정\n\n설정 <파일>을 "
                   "엽니다.\n\nThe chapter goes on to its lastword.\n",
                   "Korean Settings", "lastword"},
        LostWords {"LongChapterLastWord", nullptr, nullptr, "A Test Book",
                   epubtest::kLongChapterLastWord, 2'000'000}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

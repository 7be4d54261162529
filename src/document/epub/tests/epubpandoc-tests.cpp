// Books made by a tool from elsewhere: pandoc writes EPUB 3 and EPUB 2 books from Markdown,
// with a table of contents, a picture, a cover and an embedded font.

#include "epub-test-support.h"

#include "epub/epubcontainer.h"
#include "epub/epubrenderer.h"

#include "testsupport/helper-process.h"
#include "testsupport/program-output.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

using namespace epubtest;

namespace {

// The renderer test reads these values back: title and author as metadata, each heading as a
// chapter name, and "over the water", which stands here once, as a single search hit.
const char kMarkdown[] = "---\ntitle: The Harbour Book\nauthor: Ann Author\nlang: en\n---\n\n"
                         "# First chapter\n\nThe harbour at dawn. ![A picture](pic.png)\n\n"
                         "# Second chapter\n\nLights over the water.\n";
// The font's URL is resolved from the style sheet's own folder, so it climbs one level before
// entering fonts. Its file name must stay the same as the last part of kFont. The family declared
// here differs from the font's own name, which the test relies on.
const char kCss[] = "@font-face { font-family: 'Harbour Mono'; "
                    "src: url('../fonts/LiberationMono-Bold.ttf'); }\n"
                    "p { font-family: 'Harbour Mono'; }\n";
const char kFont[] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf";

// The parameter is the output format given to pandoc's -t option; it also goes into the book's
// file name.
class PandocBookTest : public EpubTest, public ::testing::WithParamInterface<const char *>
{
protected:
    // Writes the sources into the test's folder, runs pandoc on them and returns the book's path.
    // Fatal gtest assertions need a void function, so the checks here are EXPECTs: after a failure
    // the path is still returned, and the caller's own assertions have to stop the test.
    QString makeBook()
    {
        // True only if the file opened and took every byte. The QFile is destroyed on return,
        // which closes and flushes it before pandoc reads it.
        const auto write = [&](const QString &name, const QByteArray &data) {
            QFile file(path(name));
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        };
        EXPECT_TRUE(write("book.md", kMarkdown));
        EXPECT_TRUE(write("book.css", kCss));
        EXPECT_TRUE(write("pic.png", pngBytes({40, 30})));
        EXPECT_TRUE(write("cover.png", pngBytes({60, 80})));
        const QString book = path(QStringLiteral("book-%1.epub").arg(GetParam()));
        QProcess pandoc;
        // The sources are passed by bare name, and the Markdown names pic.png the same way, so
        // pandoc has to run in the folder that holds them.
        pandoc.setWorkingDirectory(m_dir.path());
        qztest::tieToTest(pandoc);
        pandoc.start(QStringLiteral("pandoc"),
                     {"book.md", "-t", GetParam(), "-o", book, "--toc", "--css=book.css",
                      "--epub-cover-image=cover.png",
                      QStringLiteral("--epub-embed-font=%1").arg(kFont)});
        // Waits up to a minute; the result is also false if pandoc could not be started.
        EXPECT_TRUE(pandoc.waitForFinished(60000));
        EXPECT_EQ(pandoc.exitCode(), 0) << pandoc.readAllStandardError().toStdString();
        return book;
    }
};

TEST_P(PandocBookTest, IsReadLaidOutAndGivesItsCover)
{
    const QString book = makeBook();
    EPubRenderer renderer;
    renderer.setSourcePath(book);
    ASSERT_TRUE(renderer.initialize());
    EXPECT_EQ(renderer.metadata().value("title").toString(), "The Harbour Book");
    EXPECT_EQ(renderer.metadata().value("authors").toStringList(), QStringList({"Ann Author"}));
    QStringList names;
    // Starting at -1 lets the first chapter stand on page 0, and comparing with "at least" lets
    // two chapters share a page while still refusing one that goes backwards.
    int lastPage = -1;
    for (const DocumentChapter &chapter : renderer.chapters()) {
        names.append(chapter.name);
        EXPECT_GE(chapter.page, lastPage) << chapter.name.toStdString();
        lastPage = chapter.page;
    }
    EXPECT_TRUE(names.contains("First chapter")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Second chapter")) << names.join(", ").toStdString();
    EXPECT_GE(renderer.pageCount(), 3);
    int hits = 0;
    for (int page = 0; page < renderer.pageCount(); ++page)
        hits += int(renderer.search(page, QStringLiteral("over the water")).results.size());
    // The hits are summed over all pages, so a phrase missed or found twice would both fail.
    EXPECT_EQ(hits, 1);
    ASSERT_EQ(renderer.context()->fonts().size(), 1);
    // The expected family is the font file's own, with its quotes, not the "Harbour Mono" of kCss.
    // The rule for paragraphs must name that same family, or the text would not pick up the
    // embedded font.
    EXPECT_EQ(renderer.context()->fonts().at(0).family, "\"Liberation Mono\"");
    EXPECT_TRUE(
        renderer.context()->styleSheets().join("\n").contains("font-family: \"Liberation Mono\";"));

    const QString thumbnail = path("thumbnails/cover.png");
    const auto cover = EPubContext::extractAndStoreCoverArtwork(book, thumbnail, {});
    // An EPUB 2 book names its cover only through a "cover" meta element, which chooses no
    // item: its first page, the cover page, is its thumbnail instead.
    if (GetParam() == std::string("epub2")) {
        EXPECT_FALSE(cover.has_value());
        // The checks below need the thumbnail stored above, so only the epub3 run reaches them.
        return;
    }
    ASSERT_TRUE(cover.has_value());
    // The cover is 60 by 80 and the chapter's picture 40 by 30, so the size tells which was taken
    // and that it was not scaled.
    EXPECT_EQ(QImage(thumbnail).size(), QSize(60, 80));
    // The thumbnail folder is made one level deep only.
    const auto deep = EPubContext::extractAndStoreCoverArtwork(book, path("a/b/cover.png"), {});
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.unwrap_error_as(),
              "failed creating thumbnail directory: " + path("a/b").toStdString());
    // An existing thumbnail is kept, even for a book that is gone.
    EXPECT_TRUE(EPubContext::extractAndStoreCoverArtwork(path("gone.epub"), thumbnail, [] {
                    // A refusal of space and a missing book are both errors in CoverErrors, so
                    // success here means the existing file is looked for before either.
                    return false;
                }).has_value());
}

// The parameter becomes the end of the test's name, where gtest takes only letters, digits and
// underscores; a format with other characters would need converting.
INSTANTIATE_TEST_SUITE_P(Versions, PandocBookTest, ::testing::Values("epub3", "epub2"),
                         [](const auto &info) { return std::string(info.param); });

// A book that pandoc writes with its formulas in MathML prints them as they read: the text
// layer holds the scripts after what they belong to and fractions over a slash, or, set apart,
// their numerators above their denominators.
TEST_F(EpubTest, FormulasOfAPandocBookPrintAsTheyRead)
{
    // Each backslash is doubled for C++, so the four before "c" reach pandoc as two, TeX's row
    // break in the matrix.
    const QByteArray markdown
        = "---\ntitle: Sums\nlang: en\n---\n\n# Formulas\n\n"
          "The area is $\\int_0^1 x^2\\,dx = \\frac{1}{3}$ and $\\cos^2\\theta+\\sin^2\\theta=1$ "
          "and $\\int_{-\\infty}^{\\infty} e^{-x^2}dx=\\sqrt{\\pi}$ always.\n\n"
          "$$\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}$$\n\n"
          "$$A = \\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}$$\n";
    QFile source(path("math.md"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    ASSERT_EQ(source.write(markdown), markdown.size());
    // The file object lives until the end of the test, so it is closed here to flush the text
    // before pandoc opens it.
    source.close();
    const QString book = path("math.epub");
    QProcess pandoc;
    qztest::tieToTest(pandoc);
    pandoc.start(QStringLiteral("pandoc"),
                 {path("math.md"), "-t", "epub3", "--mathml", "-o", book});
    ASSERT_TRUE(pandoc.waitForFinished(60000));
    ASSERT_EQ(pandoc.exitCode(), 0) << pandoc.readAllStandardError().toStdString();

    EPubContext context;
    context.paginate = true;
    ASSERT_TRUE(context.openContainer(book));
    const QString pdf = path("math.pdf");
    // The order matters: the output is set before the rebuild that lays the book out, and reset
    // before pdftotext reads the file.
    ASSERT_TRUE(context.setPdfOutput(pdf));
    context.rebuildIndex();
    ASSERT_TRUE(context.setPdfOutput(QString()));
    const QStringList lines
        = qztest::programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
              .split(QLatin1Char('\n'));
    // Gives the index of the first line containing the text, or -1 after recording a failure that
    // prints all lines. The text is decoded as UTF-8 because it holds signs such as ∫ and √.
    const auto line = [&](const char *text) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(QString::fromUtf8(text)))
                return i;
        }
        ADD_FAILURE() << text << " is not in:\n" << lines.join(QLatin1Char('\n')).toStdString();
        return qsizetype(-1);
    };
    // Raised and lowered letters are read in line after what they belong to.
    const qsizetype inlined = line("The area is ∫01 x2 dx = 1/3 and cos2 θ + sin2 θ = 1 and ∫−∞∞ "
                                   "e−x²dx = √π always.");
    EXPECT_GE(inlined, 0);
    // Set apart, the numerator stands above its denominator and a matrix's rows above each
    // other, in columns.
    std::vector<std::pair<QString, QRectF>> words;
    // Groups 1 to 4 are the word's left, top, right and bottom edges, group 5 its text.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([^\"]*)\" yMin=\"([^\"]*)\" xMax=\"([^\"]*)\" yMax=\"([^\"]*)\">"
        "([^<]*)</word>"));
    const QString boxes
        = qztest::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, "-"});
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        words.emplace_back(
            match.captured(5),
            QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                   QPointF(match.captured(3).toDouble(), match.captured(4).toDouble())));
    }
    // Finds the first word equal to the text whose top is no higher than the bottom of the given
    // box, less one unit: below a box ending at 200, a top of 199 still counts. Y grows down the
    // page. The default box is empty with its bottom at 0, so it rules out nothing on the page.
    const auto box = [&](const char *text, const QRectF &below = {}) {
        for (const auto &[found, rect] : words) {
            if (found.trimmed() == QLatin1String(text) && rect.top() >= below.bottom() - 1)
                return rect;
        }
        ADD_FAILURE() << text << " is not among the printed words";
        return QRectF();
    };
    // The spaces around the plus sign split n(n+1) into the words "n(n", "+" and "1)". Passing the
    // numerator's box on skips any "2" that stands higher up.
    const QRectF numerator = box("n(n");
    const QRectF denominator = box("2", numerator);
    EXPECT_LT(numerator.left(), denominator.left());
    // Together with the check before it, this places the 2 between the outer edges of its
    // numerator.
    EXPECT_GT(box("1)").right(), denominator.right());
    const QRectF a = box("a");
    EXPECT_LT(a.right(), box("b").left());
    EXPECT_GE(box("c").top(), a.bottom() - 1);
    // The chapter's search finds what the page shows.
    int hits = 0;
    for (int page = 0; page < context.pageCount(); ++page)
        hits += int(context.findOnPage(page, QStringLiteral("x2 dx = 1/3")).size());
    // Only the first integral holds this text, which runs across an exponent and a fraction.
    EXPECT_EQ(hits, 1);
}

// Each row makes the extraction fail for a different reason and compares the whole message, which
// names the thumbnail when space is short and the book otherwise.
TEST_F(EpubTest, CoverErrors)
{
    Book noCover = Book::simple({"<p>x</p>"});
    const QString book = zip(noCover);
    struct Row
    {
        const char *name;
        QString epub;
        QString thumbnail;
        // Asked whether there is room for the thumbnail; left empty in the rows that must get past
        // that question.
        std::function<bool()> space;
        std::string error;
    };
    // All rows share one thumbnail path, which works only while no row leaves a file there, since
    // an existing thumbnail counts as success.
    const std::vector<Row> rows {
        {"no space", book, path("t/cover.png"), [] { return false; },
         "not enough space to save thumbnail: " + path("t/cover.png").toStdString()},
        {"no book",
         path("none.epub"),
         path("t/cover.png"),
         {},
         "failed loading epub " + path("none.epub").toStdString()},
        {"no cover",
         book,
         path("t/cover.png"),
         {},
         "got null cover image for " + book.toStdString()},
    };
    for (const Row &row : rows) {
        const auto result
            = EPubContext::extractAndStoreCoverArtwork(row.epub, row.thumbnail, row.space);
        // Fatal, because the next line reads an error that a successful result does not have.
        ASSERT_FALSE(result.has_value()) << row.name;
        EXPECT_EQ(result.unwrap_error_as(), row.error) << row.name;
    }
}

} // namespace

#include "book-words.h"
#include "epub-book.h"

#include "benchsupport/quick.h"
#include "epub/epubrenderer.h"

#include "filesystem/file-system.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// About 300 pages at the tablet's page size and the default layout; QZ_BENCH_QUICK a tenth.
int chapters()
{
    return qEnvironmentVariableIsSet("QZ_BENCH_QUICK") ? 3 : 30;
}

struct Book
{
    QTemporaryDir dir;
    QString epub;
    bool made = false;
};

const Book &book()
{
    static Book made = [] {
        Book book;
        QByteArray markdown = "---\ntitle: A Long Voyage\nauthor: Ann Author\nlang: en\n---\n\n";
        for (int chapter = 1; chapter <= chapters(); ++chapter) {
            markdown += "# Chapter " + QByteArray::number(chapter) + "\n\n";
            for (int paragraph = 0; paragraph < 110; ++paragraph)
                markdown += "The ship sailed on through the grey morning, paragraph "
                    + QByteArray::number(paragraph)
                    + ", with the harbour far behind and the open sea ahead, its sails full "
                      "of a wind that smelled of salt and rain and distant islands.\n\n";
        }
        QFile source(book.dir.filePath(QStringLiteral("book.md")));
        if (!source.open(QIODevice::WriteOnly) || source.write(markdown) != markdown.size())
            return book;
        source.close();
        book.epub = book.dir.filePath(QStringLiteral("book.epub"));
        QProcess pandoc;
        pandoc.start(QStringLiteral("pandoc"), {source.fileName(), "-o", book.epub, "--toc"});
        book.made = pandoc.waitForFinished(120000) && pandoc.exitCode() == 0;
        return book;
    }();
    return made;
}

FileSystem &fileSystem()
{
    static FileSystem service;
    return service;
}

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The book laid out anew and printed into a PDF, as the worker's PDF generation does.
void BM_EpubLayoutAndPrint(benchmark::State &state)
{
    fileSystem();
    if (!book().made) {
        state.SkipWithError("pandoc did not write the book");
        return;
    }
    const QString pdf = book().dir.filePath(QStringLiteral("book.pdf"));
    int pages = 0;
    for (auto _ : state) {
        EPubRenderer renderer;
        renderer.setSourcePath(book().epub);
        renderer.setPdfPath(pdf);
        if (!renderer.initialize() || renderer.pageCount() < chapters() * 8) {
            state.SkipWithError("the book was not printed");
            return;
        }
        pages = renderer.pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_EpubLayoutAndPrint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The book shown again: its fragment index matches the layout, nothing is laid out.
void BM_EpubReopenFromIndex(benchmark::State &state)
{
    fileSystem();
    if (!book().made) {
        state.SkipWithError("pandoc did not write the book");
        return;
    }
    {
        EPubRenderer first;
        first.setSourcePath(book().epub);
        if (!first.initialize()) {
            state.SkipWithError("the book did not open");
            return;
        }
    }
    for (auto _ : state) {
        EPubRenderer renderer;
        renderer.setSourcePath(book().epub);
        if (!renderer.initialize() || renderer.pageCount() < chapters() * 8) {
            state.SkipWithError("the book did not reopen");
            return;
        }
        benchmark::DoNotOptimize(renderer.pageCount());
    }
}
BENCHMARK(BM_EpubReopenFromIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

// A book whose first chapter is one file of some two megabytes of real text (a tenth of it in
// a quick run), as many public-domain books are made, and a short second one.
struct LongChapterBook
{
    QTemporaryDir dir;
    QString epub;
    QSet<QString> words;
    qsizetype chapterBytes = 0;
    qsizetype contents = 0;
};

const LongChapterBook &longChapterBook()
{
    static const LongChapterBook made = [] {
        LongChapterBook book;
        const epubtest::LongChapterBook written
            = epubtest::longChapterBook(benchsupport::sized(2'000'000, 200'000));
        book.epub = book.dir.filePath(QStringLiteral("long.epub"));
        if (written.book.files.isEmpty() || !written.book.writeZip(book.epub)) {
            book.epub.clear();
            return book;
        }
        book.chapterBytes = written.chapter.size();
        book.contents = written.contents;
        book.words = epubtest::distinctWordsOf(
            epubtest::bodyTextOf(epubtest::xhtml(written.chapter)) + QLatin1Char(' ')
            + epubtest::bodyTextOf(epubtest::xhtml(written.closing)));
        return book;
    }();
    return made;
}

// The long chapter laid out and printed at a text size: the import at 1.0, and the step of a
// quarter that A+ takes from there. The PDF keeps every word of the book, once checked.
void BM_EpubLongChapter(benchmark::State &state, double textScale)
{
    fileSystem();
    const LongChapterBook &book = longChapterBook();
    if (book.epub.isEmpty()) {
        state.SkipWithError("the long chapter was not made (Debian's packaging guide missing?)");
        return;
    }
    const QString pdf = book.dir.filePath(QStringLiteral("long-%1.pdf").arg(textScale));
    // Some 3,700 bytes of the guide's markup make a page at 1.0: a layout that lost text has
    // far fewer, one that broke it into pieces far more.
    const int fewest = int(double(book.chapterBytes) / 8'000 / textScale);
    const int most = int(double(book.chapterBytes) / 1'500 / textScale);
    int pages = 0;
    QList<DocumentChapter> contents;
    for (auto _ : state) {
        EPubRenderer renderer;
        renderer.setSourcePath(book.epub);
        renderer.setPdfPath(pdf);
        EPubContext::Layout layout;
        layout.textScale = textScale;
        renderer.setLayout(layout);
        if (!renderer.initialize() || renderer.pageCount() < fewest
            || renderer.pageCount() > most) {
            state.SkipWithError("the long chapter was not printed into the pages its text fills");
            return;
        }
        pages = renderer.pageCount();
        contents = renderer.chapters();
    }
    // The parts' headings lead through the chapter, one after another, to its last page.
    const bool ordered = std::is_sorted(
        contents.cbegin(), contents.cend(),
        [](const DocumentChapter &a, const DocumentChapter &b) { return a.page < b.page; });
    if (contents.size() != book.contents || !ordered || contents.constLast().page != pages - 1
        || contents.at(contents.size() - 2).page < pages / 2) {
        state.SkipWithError("the table of contents does not lead through the long chapter");
        return;
    }
    const QStringList missing = epubtest::missingWords(book.words, epubtest::pdfWords(pdf));
    if (!missing.isEmpty()) {
        const std::string error = QStringLiteral("%1 of %2 words not printed: %3")
                                      .arg(missing.size())
                                      .arg(book.words.size())
                                      .arg(missing.mid(0, 20).join(QLatin1Char(' ')))
                                      .toStdString();
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["pages"] = pages;
    state.counters["chapter_MB"] = double(book.chapterBytes) / 1e6;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK_CAPTURE(BM_EpubLongChapter, LayoutAndPrint, 1.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_EpubLongChapter, TextSizeStep, 1.25)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A chapter of one long table, its heading repeated on every page, laid out and printed at a
// text size where its rows meet the pages' ends: each row that would break moves whole to
// the next page, which once laid the table out again for each such row.
void BM_EpubLongTable(benchmark::State &state)
{
    fileSystem();
    static const QTemporaryDir dir;
    const int rows = benchsupport::sized(2'000, 200);
    QByteArray body = "<p>The tides of the harbour.</p><table border=\"1\"><thead><tr><th>Day</th>"
                      "<th>Tide</th></tr></thead><tbody>";
    for (int row = 0; row < rows; ++row)
        body += "<tr><td>Day " + QByteArray::number(row)
            + "<br/>low water<br/>high water</td><td>morning<br/>evening<br/>night</td></tr>";
    body += "</tbody></table><p>The last word.</p>";
    const QString epub = dir.filePath(QStringLiteral("table.epub"));
    if (!epubtest::Book::simple({body}).writeZip(epub)) {
        state.SkipWithError("the book of a long table was not written");
        return;
    }
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    int pages = 0;
    for (auto _ : state) {
        EPubRenderer renderer;
        renderer.setSourcePath(epub);
        renderer.setPdfPath(pdf);
        EPubContext::Layout layout;
        layout.textScale = 3.0;
        renderer.setLayout(layout);
        // At most four rows a page: more is a layout that lost rows.
        if (!renderer.initialize() || renderer.pageCount() < rows / 4) {
            state.SkipWithError("the long table was not printed into the pages its rows fill");
            return;
        }
        pages = renderer.pageCount();
    }
    state.counters["rows"] = rows;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_EpubLongTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / 1048576.0
                             : 0;
}

// A book of a few chapters that link one style sheet of 40,000 rules, each a chain of 200
// descendant selectors (some 33 MB inflated, a tenth of the rules in a quick run): the import
// and print, the memory it took above what the program held before, and what is still held
// once the book is closed. Every word of the chapters is printed, once checked.
void BM_EpubHeavyStyleSheet(benchmark::State &state)
{
    fileSystem();
    static const QTemporaryDir dir;
    const int rules = benchsupport::sized(40'000, 4'000);
    QByteArray css;
    const QByteArray rule = QByteArray("div ").repeated(200) + "p { color: #202020 }\n";
    css.reserve(rule.size() * rules);
    for (int i = 0; i < rules; ++i)
        css += rule;
    QList<QByteArray> bodies;
    for (int chapter = 1; chapter <= 4; ++chapter)
        bodies.append("<h1>Chapter " + QByteArray::number(chapter)
                      + "</h1><p>The lighthouse keeper wrote in his log every evening.</p>");
    const QString epub = dir.filePath(QStringLiteral("sheet.epub"));
    if (!epubtest::Book::simple(bodies, css).writeZip(epub)) {
        state.SkipWithError("the book of a heavy style sheet was not written");
        return;
    }
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    const double before = residentMegabytes();
    double peak = 0;
    for (auto _ : state) {
        EPubRenderer renderer;
        renderer.setSourcePath(epub);
        renderer.setPdfPath(pdf);
        if (!renderer.initialize() || renderer.pageCount() < bodies.size()) {
            state.SkipWithError("the book of a heavy style sheet was not printed");
            return;
        }
        peak = std::max(peak, residentMegabytes());
    }
    const double closed = residentMegabytes();
    const QStringList missing = epubtest::missingWords(
        epubtest::distinctWordsOf(QStringLiteral("lighthouse keeper wrote his log every evening")),
        epubtest::pdfWords(pdf));
    if (!missing.isEmpty()) {
        state.SkipWithError("the chapters' words were not printed");
        return;
    }
    state.counters["sheet_MB"] = double(css.size()) / 1e6;
    state.counters["open_delta_MB"] = peak - before;
    state.counters["closed_delta_MB"] = closed - before;
    state.counters["before_MB"] = before;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_EpubHeavyStyleSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// calibre's converter over the same book to a PDF; its process start is part of each run.
void BM_EbookConvert(benchmark::State &state)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("ebook-convert"));
    if (convert.isEmpty()) {
        state.SkipWithError("ebook-convert is missing (tools/bench installs calibre)");
        return;
    }
    if (!book().made) {
        state.SkipWithError("pandoc did not write the book");
        return;
    }
    const QString pdf = book().dir.filePath(QStringLiteral("calibre.pdf"));
    // calibre prints through a web engine that needs a display of some kind, and whose
    // sandbox refuses to start as root (as CI runs): the book is the benchmark's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (::geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QStringLiteral("--no-sandbox"));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(convert, {book().epub, pdf});
        if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0 || !QFile::exists(pdf)) {
            state.SkipWithError("ebook-convert failed");
            return;
        }
    }
}
BENCHMARK(BM_EbookConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

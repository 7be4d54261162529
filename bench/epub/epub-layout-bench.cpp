#include "epub/epubrenderer.h"

#include "filesystem/file-system.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

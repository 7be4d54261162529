// How a book opens as a document: printed once into a PDF on the device, a print that ended
// the program not tried again unasked, the PDF of the layout before kept until a new layout
// opened, and which new text layouts lay the book out anew.

#include "epub-test-support.h"

#include "epub/epubdocumentkind.h"
#include "epub/epubrenderer.h"

#include "worker/notebookbackgroundrenderer.h"

#include "crdt/uuid.h"

#include <QUuid>

#include <vector>

using namespace epubtest;

namespace {

using LoadType = DocumentKind::LoadType;
using LoadError = DocumentIO::LoadErrorType;

// The worker as the kind sees it: the real EPUB renderer prints, a stand-in shows the PDF.
class RecordingHost : public DocumentKind::Host
{
public:
    RecordingHost(const entry::Files &files, bool device) : m_files(files), m_device(device) { }

    const entry::Files &files() const override { return m_files; }
    bool runningOnDevice() const override { return m_device; }
    // The request is noted before anything is built, so told shows which renderer was asked for
    // and when. Any type other than "epub" gets the notebook background renderer, and both kinds
    // are given the same files.
    std::unique_ptr<DocumentRenderer> createRenderer(const QString &type) override
    {
        told.push_back(QStringLiteral("renderer ") + type);
        std::unique_ptr<DocumentRenderer> renderer;
        if (type == QLatin1String("epub"))
            renderer = std::make_unique<EPubRenderer>();
        else
            renderer = std::make_unique<NotebookBackgroundRenderer>();
        renderer->setFiles(m_files);
        return renderer;
    }
    void loadFailed(LoadError error) override
    {
        // The error is stored as its number, in the form that the fixture's failed() builds, so
        // the two strings can be compared.
        told.push_back(QStringLiteral("failed %1").arg(static_cast<int>(error)));
    }
    void contentsUpdated() override { told.push_back(QStringLiteral("contents")); }
    void layoutProgress(double progress) override
    {
        // Only a negative value, the end of the progress display, is recorded. Ordinary steps are
        // dropped, so the expected lists do not depend on how many of them a print reports.
        if (progress < 0)
            told.push_back(QStringLiteral("stopped"));
    }

    // The calls in the order they came. The tests compare the whole list, so an additional call or
    // a changed order fails as well.
    QStringList told;

private:
    entry::Files m_files;
    bool m_device;
};

class EpubDocumentKindTest : public EpubTest
{
protected:
    QString failed(LoadError error) { return QStringLiteral("failed %1").arg(int(error)); }
    QString pdf() const { return files.externalDocumentPath(u"pdf"); }
    QString epub() const { return files.externalDocumentPath(u"epub"); }
    // The assertion needs a function that returns void, and when it fails it leaves only this
    // helper: the calling test runs on.
    void write(const QString &file, const QByteArray &bytes)
    {
        ASSERT_TRUE(FileSystem::instance().writeFile(file, bytes));
    }
    bool exists(const QString &file) { return FileSystem::instance().exists(file); }

    // The id is random and the folder comes from the base fixture. Every row of a test shares
    // these paths, so a row has to clear or overwrite what the one before it left.
    const entry::Files files {m_dir.path(), entry::Id(QUuid::createUuid())};
};

TEST_F(EpubDocumentKindTest, OpensThroughThePrintedPdfOnTheDeviceAndTheBookElsewhere)
{
    // The flags from device to staleBackup describe the state before open() is called; the fields
    // from told onwards describe what must be seen afterwards. With book false the EPUB file
    // exists but holds no book.
    struct Row
    {
        const char *name;
        bool device;
        bool book;
        bool printed;
        bool printCutShort;
        bool staleBackup;
        LoadType type;
        QStringList told;
        // What open() gave: the renderer of a type, or none.
        const char *shown;
        bool printedAfter;
        // The file that stands for a print under way is still there for the next load.
        bool markerAfter = false;
    };
    const QString unstable = failed(LoadError::PotentiallyUnstable);
    const QString unspecified = failed(LoadError::Unspecified);
    const auto always = LoadType::Unconditional;
    const auto once = LoadType::NotIfPreviouslyFailed;
    // The third and fourth rows show what decides on the device. A PDF already there is shown
    // without touching the book. With no PDF but a leftover marker, NotIfPreviouslyFailed gives
    // the PotentiallyUnstable error before any renderer is created, and the marker stays. The
    // fifth row has the same files, but Unconditional prints again and the marker is gone
    // afterwards.
    const std::vector<Row> rows {
        {"elsewhere the book itself",
         false,
         true,
         false,
         false,
         false,
         always,
         {"renderer epub"},
         "epub",
         false},
        {"on the device printed once",
         true,
         true,
         false,
         false,
         false,
         always,
         {"renderer epub", "contents", "stopped", "renderer pdf"},
         "pdf",
         true},
        {"on the device its PDF, a stale backup gone",
         true,
         true,
         true,
         false,
         true,
         once,
         {"renderer pdf"},
         "pdf",
         true},
        {"a print that ended the program, not tried again",
         true,
         true,
         false,
         true,
         false,
         once,
         {unstable},
         nullptr,
         false,
         true},
        {"a print that ended the program, tried when asked",
         true,
         true,
         false,
         true,
         false,
         always,
         {"renderer epub", "contents", "stopped", "renderer pdf"},
         "pdf",
         true},
        {"a book that does not print",
         true,
         false,
         false,
         false,
         false,
         always,
         {"renderer epub", "stopped", unspecified},
         nullptr,
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The outcome depends on which of these files exist, so all four are removed first. The
        // result is ignored because some of them may not be there.
        for (const QString &file : {pdf(), pdf() + ".backup", pdf() + ".temp", epub()})
            (void)FileSystem::instance().remove(file);
        if (row.book)
            ASSERT_TRUE(
                Book::simple({"<p>The harbour lights burn over the water.</p>"}).writeZip(epub()));
        else
            write(epub(), "not a book");
        if (row.printed)
            write(pdf(), "%PDF-1.7 printed before");
        if (row.staleBackup)
            write(pdf() + ".backup", "%PDF-1.7 older");
        // An empty file is enough: it is the marker's presence that open() goes by here.
        if (row.printCutShort)
            write(pdf() + ".temp", {});

        // A new kind for every row, so that a title read by an earlier print cannot show up in the
        // metadata checked below.
        EpubDocumentKind kind;
        RecordingHost host(files, row.device);
        std::unique_ptr<DocumentRenderer> renderer = kind.open(host, row.type);
        EXPECT_EQ(host.told, row.told);
        // Without a renderer there is nothing to report as opened, so opened() is called only in
        // the other branch.
        if (!row.shown) {
            EXPECT_EQ(renderer, nullptr);
        } else {
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(dynamic_cast<EPubRenderer *>(renderer.get()) != nullptr,
                      row.shown == std::string("epub"));
            // Tells the kind that the document was shown. This has to come before the file checks
            // below, which expect no backup to be left after a successful opening.
            kind.opened(true);
        }
        EXPECT_EQ(exists(pdf()), row.printedAfter);
        EXPECT_EQ(exists(pdf() + ".temp"), row.markerAfter);
        EXPECT_FALSE(exists(pdf() + ".backup"));
        QVariantMap metadata;
        // The title is expected only when this very open() printed the book. It stays empty for a
        // PDF printed earlier, for a failed load, and off the device, where the EPUB renderer is
        // handed over without a print.
        kind.addMetadata(metadata);
        // Only a print reads the book; the PDF it made does not hold its title.
        const bool printedNow = row.shown && row.device && !row.printed;
        EXPECT_EQ(metadata.value("title").toString(), printedNow ? "A Test Book" : QString());
    }
}

// Follows the PDF through a new layout: beginRelayout() takes the old one away from its path, and
// endRelayout() either keeps the new one or brings the old one back. In both cases no backup
// remains.
TEST_F(EpubDocumentKindTest, ThePdfOfTheLayoutBeforeStaysUntilTheNewOneOpened)
{
    struct Row
    {
        const char *name;
        bool laidOut;
        QByteArray shown;
    };
    const std::vector<Row> rows {
        {"the new layout opened", true, "%PDF-1.7 new"},
        {"the new layout failed", false, "%PDF-1.7 old"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        write(pdf(), "%PDF-1.7 old");
        EpubDocumentKind kind;
        RecordingHost host(files, true);
        // If the relayout does not begin, the checks after it mean nothing, so the test stops
        // here.
        ASSERT_TRUE(kind.beginRelayout(host));
        EXPECT_FALSE(exists(pdf()));
        // The test plays the part of the print by writing the PDF itself. In the failing row
        // nothing is written, so the old bytes can only come from what beginRelayout() set aside.
        if (row.laidOut)
            write(pdf(), "%PDF-1.7 new");
        kind.endRelayout(host, row.laidOut);
        EXPECT_EQ(FileSystem::instance().readFile(pdf(), 1024), row.shown);
        EXPECT_FALSE(exists(pdf() + ".backup"));
    }
}

TEST_F(EpubDocumentKindTest, ANewTextLayoutLaysTheBookOutAnewUnlessItsPdfHasIt)
{
    // The two layouts share their margins and differ only in text scale, 1.0 against 1.5.
    entry::file::EpubLayout printed;
    printed.textScale = 1.0;
    printed.margins = 100.0;
    entry::file::EpubLayout larger = printed;
    larger.textScale = 1.5;
    // Without margins of its own a layout takes the printed one's.
    entry::file::EpubLayout printedScale;
    printedScale.textScale = 1.0;
    using Change = TextLayoutKind::LayoutChange;
    struct Row
    {
        const char *name;
        entry::file::EpubLayout layout;
        bool printsPdf;
        Change change;
    };
    // Every row starts with larger as the current layout and printed as the one the PDF has.
    // Asking for larger changes nothing. Asking for printed gives Printed where a PDF is used,
    // since that PDF already fits, but New where the book itself is shown.
    const std::vector<Row> rows {
        {"the layout it has", larger, true, Change::None},
        {"back to the printed one on the device", printed, true, Change::Printed},
        {"back to the printed one, margins unset", printedScale, true, Change::Printed},
        {"back to the printed one elsewhere", printed, false, Change::New},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EpubDocumentKind kind;
        // The current layout comes first, the printed one second; swapped, the first row would no
        // longer be None.
        kind.setLayouts(larger, printed);
        EXPECT_EQ(kind.changeLayout(row.layout, row.printsPdf), row.change);
        // The kind takes over the layout as it was given, even where the change needs no new
        // print.
        EXPECT_EQ(kind.layout(), row.layout);
    }
    EpubDocumentKind kind;
    kind.setLayouts(larger, printed);
    // Committing larger makes it the layout that the PDF has. Going back to the 1.0 scale, which
    // gave Printed in the table above, now gives New, because no PDF of it is left to show.
    kind.commitLayout(larger);
    EXPECT_EQ(kind.changeLayout(printed, true), Change::New) << "after a print of another";
}

} // namespace

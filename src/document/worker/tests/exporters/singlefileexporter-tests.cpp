#include "export-test-support.h"

#include "singlefileexporter/singlefileexporter.h"
#include "worker-log.h"

#include <gtest/gtest.h>

namespace {

// A format of one file whose every export has something to show: its row says nothing of an
// export that found nothing, so a file of its frame alone is still an export.
class FramedExporter : public SingleFileExporter
{
public:
    FramedExporter() : SingleFileExporter(DocumentWorkerExportSettings::Type::Pdf, &lcExportPdf) { }

private:
    void writeHead(QTextStream &out) override { out << "head\n"; }
    void writePage(QTextStream &out, Page *, int index) override
    {
        out << "page " << index << '\n';
    }
    void writeTail(QTextStream &out) override { out << "tail\n"; }
};

TEST(SingleFileExporter, WritesEachStepAndNamesTheFileByItsRow)
{
    exporttest::ExportLibrary library;
    library.addPage();
    library.addPage();
    FramedExporter exporter;
    const QString folder = library.dir.filePath(QStringLiteral("Out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    exporter.settings.path = folder;
    library.prepare(exporter, QStringLiteral("Notes"));
    ASSERT_TRUE(library.run(exporter));
    ASSERT_EQ(exporter.exportedPaths.size(), 1);
    EXPECT_EQ(QFileInfo(exporter.exportedPaths.at(0)).fileName(), QStringLiteral("Notes.pdf"));
    EXPECT_EQ(QString::fromUtf8(qztest::readFile(exporter.exportedPaths.at(0))),
              QStringLiteral("head\npage 0\npage 1\ntail\n"));
    EXPECT_FALSE(exporter.nothingToExport);
}

} // namespace

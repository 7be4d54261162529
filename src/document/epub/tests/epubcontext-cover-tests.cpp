/*
 * Checks that extracting a book's cover either stores a complete thumbnail or reports an error and
 * leaves no file behind. The fixture builds a book with a real PNG cover, and a table of faults
 * makes one file operation fail at a time while the cover is stored.
 */
#include "epub-test-support.h"
#include "epub/epubcontext.h"
#include "failing-file-system.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <functional>

namespace {

using namespace epubtest;
using Fs = fstest::FailingFileSystem::Operation;

class EpubCoverTest : public EpubTest
{
protected:
    // A book whose manifest names a 30x40 picture as its cover.
    QString bookWithCover()
    {
        Book book = Book::simple({"<p>x</p>"});
        QImage picture(30, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        // The buffer writes into this array, so it holds the encoded PNG only after save has run;
        // it is copied into the book after that.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "png");
        book.files[QStringLiteral("OEBPS/c.png")] = png;
        book.files[QStringLiteral("OEBPS/content.opf")].replace(
            "</manifest>",
            "<item id=\"img\" href=\"c.png\" media-type=\"image/png\" "
            "properties=\"cover-image\"/></manifest>");
        return zip(book);
    }
};

// The cover is made once, when the book comes in: it is on the disk before it takes its name,
// and a step that fails leaves neither a thumbnail nor a temporary file.
TEST_F(EpubCoverTest, StoredDurablyOrNotAtAll)
{
    const QString book = bookWithCover();
    const QString thumbnail = path("t/cover.png");
    struct Row
    {
        const char *name;
        // Sets up the row's failure on a fresh file system. The faults are tied to ".tmp", the
        // ending of the file that is written before the rename.
        std::function<void(fstest::FailingFileSystem &)> fault;
        // Empty means that storing must succeed. A failed write and a failed flush share one
        // message, while a failed rename names both paths, the temporary one first.
        std::string error;
    };
    const std::vector<Row> rows = {
        {"stored", [](auto &) {}, {}},
        {"write fails", [](auto &fs) { fs.fail(Fs::WriteFile, ".tmp"); },
         "failed saving thumbnail image: " + thumbnail.toStdString()},
        {"contents not flushed", [](auto &fs) { fs.fail(Fs::Sync, ".tmp"); },
         "failed saving thumbnail image: " + thumbnail.toStdString()},
        {"rename fails", [](auto &fs) { fs.fail(Fs::Replace, ".tmp"); },
         "failed extracting cover: rename " + thumbnail.toStdString() + ".tmp "
             + thumbnail.toStdString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The first row leaves a thumbnail behind, which would make the later checks for a missing
        // file fail.
        QFile::remove(thumbnail);
        // Not passed to the call below, yet it counts that call's operations, so it has to exist
        // before the call. A new one for each row keeps faults and counts apart.
        fstest::FailingFileSystem fileSystem;
        row.fault(fileSystem);
        const auto cover = EPubContext::extractAndStoreCoverArtwork(book, thumbnail, {});
        EXPECT_FALSE(QFile::exists(thumbnail + ".tmp"));
        if (row.error.empty()) {
            ASSERT_TRUE(cover.has_value());
            EXPECT_EQ(QImage(thumbnail).size(), QSize(30, 40));
            // A single flush is not enough to pass.
            EXPECT_GE(fileSystem.calls(Fs::Sync), 2);
        } else {
            ASSERT_FALSE(cover.has_value());
            EXPECT_EQ(cover.unwrap_error_as(), row.error);
            EXPECT_FALSE(QFile::exists(thumbnail));
        }
    }
}

} // namespace

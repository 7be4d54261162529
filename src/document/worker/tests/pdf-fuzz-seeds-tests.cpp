#include "pdf-inflating-images.h"
#include "pdf-test-files.h"

#include "testsupport/fixtures.h"

#include <QColor>
#include <QDir>

#include <gtest/gtest.h>

// The seeds of the PDF fuzz target are the files these tests open; this writes them into the
// folder QZ_PDF_DOCUMENT_CORPUS names (fuzz/corpus/pdf-document) when it is set.
TEST(PdfFuzzSeeds, WrittenWhenAsked)
{
    const QString folder = qEnvironmentVariable("QZ_PDF_DOCUMENT_CORPUS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_PDF_DOCUMENT_CORPUS is not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::vector<std::pair<const char *, QByteArray>> seeds = {
        {"simple.pdf", pdftest::simpleDocument(2, "Title", "Author")},
        {"search.pdf", pdftest::searchDocument()},
        {"links.pdf", pdftest::linkDocument()},
        {"outline.pdf", pdftest::outlineDocument()},
        {"outline-cycle.pdf", pdftest::cyclicOutlineDocument()},
        {"encrypted.pdf", pdftest::encryptedDocument()},
        {"scan.pdf", pdftest::scannedPageDocument()},
        {"annotation.pdf", pdftest::annotationOnlyDocument()},
        {"grey-text.pdf", pdftest::colouredTextDocument(QColor(0x55, 0x55, 0x55))},
        {"text-over-box.pdf", pdftest::textOverGraphicsDocument(Qt::black)},
        {"sizes.pdf", pdftest::pagesOfSizes({{595, 842}, {842, 595}, {300, 300}})},
        // A little deeper than a page tree may be.
        {"nested-pages.pdf", pdftest::nestedPagesDocument(300, true)},
        // Pages whose runs never end in any time: forms nested twelve deep, and a long run.
        {"nested-forms.pdf", pdftest::nestedFormsDocument(12, 10)},
        {"long-content.pdf", pdftest::longContentDocument(100'000, 50)},
        // An image of more samples than a page may decode, beside a small one.
        {"huge-image.pdf",
         pdftest::inflatingImagesDocument({{60000, 60000, pdftest::InflatingImage::Cmyk16},
                                           {20, 10, pdftest::InflatingImage::Grey}})},
        // JPEG 2000 pictures decoded as they are loaded, whose headers claim gigabytes.
        {"jpx-claim.pdf", pdftest::claimingPictureDocument({100000, 100000})},
        {"jp2-claim.pdf",
         pdftest::claimingPictureDocument({100000, 100000, 3, pdftest::ClaimingPicture::Jp2})},
        {"jpx-soft-mask-claim.pdf",
         pdftest::claimingPictureDocument(
             {100000, 100000, 1, pdftest::ClaimingPicture::Codestream, true})},
        // 32 GB of blanks between two operators, in some 100 KB.
        {"blank-content.pdf", pdftest::blankContentDocument(qint64(1) << 35)},
    };
    for (const auto &[name, bytes] : seeds)
        EXPECT_TRUE(qztest::writeFile(folder + "/" + name, bytes)) << name;
}

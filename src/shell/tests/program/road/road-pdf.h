#pragma once

// PDFs for the roads that import one: a page with a black box over its upper half and a line
// of text above it, and where the box lies on the page, which its pictures are measured
// against; a slide.

#include "pdf-builder.h"

#include "testsupport/program-output.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

namespace windowtest {

// In shares of the page's width and height, from its top left corner.
inline const QRectF kBoxOnPdfPage(150.0 / 595, (842.0 - 760) / 842, 295.0 / 595, 200.0 / 842);

inline QByteArray boxedPdf()
{
    pdftest::PdfBuilder pdf;
    pdftest::PageContent page;
    page.content = pdftest::filledRect(QRectF(150, 560, 295, 200), Qt::black)
        + pdftest::textAt(150, 780, 24, "Tide table");
    pdf.addPage(page);
    return pdf.build();
}

// A slide of 364 x 273 points (narrower than the page the program's text columns are made
// for) with its title in a band across its top and a line of text below.
inline QByteArray slidePdf()
{
    pdftest::PdfBuilder pdf;
    pdftest::PageContent slide;
    slide.mediaBox = QRectF(0, 0, 364, 273);
    slide.content = pdftest::filledRect(QRectF(0, 223, 364, 50), QColor(40, 40, 160))
        + pdftest::textAt(20, 243, 18, "Harbour Tides", Qt::white)
        + pdftest::textAt(20, 190, 11, "First point about the tides");
    pdf.addPage(slide);
    return pdf.build();
}

// A one-page PDF of about `size` bytes: comment lines in the page's content make up the bulk,
// which a reader skips.
inline QByteArray paddedPdf(qint64 size, char fill)
{
    QByteArray content = pdftest::textAt(150, 780, 24, "Scanned") + '\n';
    const QByteArray line = '%' + QByteArray(1022, fill) + '\n';
    content.reserve(size + line.size());
    while (content.size() < size)
        content += line;
    pdftest::PdfBuilder pdf;
    pdftest::PageContent page;
    page.content = content;
    pdf.addPage(page);
    return pdf.build();
}

// The plain PDF locked the way common tools lock one (AES-256), with the user password
// "userpw", written to `locked`; what the tool printed.
inline QString lockPdfWithPassword(const QString &plain, const QString &locked)
{
    return qztest::programOutput(QStringLiteral("mutool"),
                                 {QStringLiteral("clean"), QStringLiteral("-E"),
                                  QStringLiteral("aes-256"), QStringLiteral("-U"),
                                  QStringLiteral("userpw"), QStringLiteral("-O"),
                                  QStringLiteral("ownerpw"), plain, locked});
}

} // namespace windowtest

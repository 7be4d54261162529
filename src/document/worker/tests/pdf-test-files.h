#pragma once

// The PDF files the tests open, all made here. Their sizes and positions are in points.

#include "pdf-builder.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <vector>

namespace pdftest {

// Page pixels per point.
inline constexpr double K = 227.0 / 72.0;
inline constexpr double A4Width = 595;
inline constexpr double A4Height = 842;

// Pages of the given sizes, each with a line of text.
QByteArray pagesOfSizes(const std::vector<QSizeF> &sizes);
// One A4 page with one line of text; title and author in the document information.
QByteArray simpleDocument(int pages = 1, const QString &title = QString(),
                          const QString &author = QString());
// One A4 page with the given content.
QByteArray singlePage(const QByteArray &content, const QByteArray &xobjects = QByteArray());

// Text pages for glyphs and search:
// 1. "The cat and THE dog" on one line, "another cat" on the next.
// 2. "black cat" at the end of one line and "sat down" at the start of the next.
// 3. "abc def" with "abc" above the top of the page and "def" inside it.
// 4. "xyz" wholly above the page.
// 5. As page 1 on a page turned by a quarter, written up the page so that it reads across.
// 6. No text.
QByteArray searchDocument();
// The baselines of the lines of page 1, in points from the page's bottom.
inline constexpr double SearchFirstBaseline = 700;
inline constexpr double SearchSecondBaseline = 680;
inline constexpr double SearchTextSize = 12;
inline constexpr double SearchLeft = 72;
// The page x of the first line of page 5.
inline constexpr double SearchTurnedFirstLine = 150;

// Three pages; on the first: a link to the third page, a web link of 20 characters, a link
// with both a destination and a web address, a link without a rectangle, a web link with an
// empty address and a web link whose address is 65534 bytes long.
QByteArray linkDocument();
inline constexpr char LinkDocumentUri[] = "https://example.org/";

// Outline: A (A1, A2), B, a bookmark without destination, and one with an empty title.
QByteArray outlineDocument();
// An outline whose references run in circles: a sibling chain that leads back to its first
// item and a child that names its own parent.
QByteArray cyclicOutlineDocument();
// An outline nested depth items deep.
QByteArray deepOutlineDocument(int depth);

// A page tree nested `depth` levels below its root. With one page, that page sits at the
// bottom. With a page at every level, each level holds the next one first and its own page
// after it, so that the first page is the deepest and the last one lies right below the
// root: every look-up from the first page on walks far down.
QByteArray nestedPagesDocument(int depth, bool pageAtEveryLevel);
// One page whose content draws a form that draws the next form `fan` times, `depth` forms
// deep, the last one a small square: fan^(depth - 1) squares from a few kilobytes.
QByteArray nestedFormsDocument(int depth, int fan);
// One page whose content lists one compressed stream of `operators` short paths `repeats`
// times over: a long run of plain operators from a small file.
QByteArray longContentDocument(int operators, int repeats);

// Encrypted with the user password "secret".
QByteArray encryptedDocument();
inline constexpr char EncryptedPassword[] = "secret";

// One A4 page covered by a picture like a scanned page: light grey paper with dark strokes.
QByteArray scannedPageDocument();
// One A4 page with a square annotation (its own appearance) and nothing in its content.
QByteArray annotationOnlyDocument();
// One A4 page of text in the colour given, at 24 points.
QByteArray colouredTextDocument(const QColor &colour);
// One A4 page with dark text over a filled grey rectangle.
QByteArray textOverGraphicsDocument(const QColor &textColour);

} // namespace pdftest

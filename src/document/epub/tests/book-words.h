#pragma once

// The words of a book's chapters and of the PDF it was printed into, to tell whether
// printing kept every word.

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

namespace epubtest {

// The words of a text: runs of letters, digits and marks. Text without spaces between its
// words (Japanese, Chinese) is taken a character at a time, as no reader can tell where its
// words end.
QSet<QString> distinctWordsOf(const QString &text);
// The text of a chapter's body as a browser shows it, without its scripts and style sheets.
QString bodyTextOf(const QByteArray &xhtml);
// The words of a PDF's text layer, as a reader of the printed book finds them.
QSet<QString> pdfWords(const QString &pdf);
// A word of a PDF's text layer with its box, in points from the page's top left.
struct PdfWord
{
    QString text;
    QRectF box;
};
// The words of each page of a PDF with their boxes, as poppler reads them.
QList<QList<PdfWord>> pdfWordBoxes(const QString &pdf);
const PdfWord *findWord(const QList<PdfWord> &words, const QString &text);
// The expected words that were not printed, sorted.
QStringList missingWords(const QSet<QString> &expected, const QSet<QString> &printed);

} // namespace epubtest

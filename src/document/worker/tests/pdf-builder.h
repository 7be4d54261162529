#pragma once

// A small writer of PDF files for the tests, object by object, so that every box, rotation,
// link, outline reference and colour lands exactly where a test needs it, damaged ones
// included. Text uses the standard Helvetica font, which every PDF reader carries.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace pdftest {

struct PageContent
{
    // (left, bottom, width, height) in points.
    QRectF mediaBox {0, 0, 595, 842};
    std::optional<QRectF> cropBox;
    int rotate = 0;
    QByteArray content;
    // Names of image objects drawn by the content ("/Im1 7 0 R" entries), added to the
    // page's resources beside the font.
    QByteArray xobjects;
    // Object numbers of the page's annotations.
    QList<int> annotations;
    // More entries of the page dictionary, written as they are ("/UserUnit 3").
    QByteArray entries;
};

// "N 0 R".
QByteArray ref(int object);

// Content stream pieces.
QByteArray textAt(double x, double y, double size, const QByteArray &text,
                  const QColor &colour = Qt::black);
// Text running up the page, which reads left to right once the page is turned by a quarter.
QByteArray turnedTextAt(double x, double y, double size, const QByteArray &text);
QByteArray filledRect(const QRectF &rect, const QColor &colour);
QByteArray imageAt(const QByteArray &name, const QRectF &rect);

class PdfBuilder
{
public:
    // A new object number, to be set later (for objects that refer to each other).
    int reserve();
    void set(int number, const QByteArray &body);
    int add(const QByteArray &body);
    // dictionary without /Length, which is added.
    int addStream(const QByteArray &dictionary, const QByteArray &data);
    int addImage(const QImage &image);
    // Appends a page; returns its object number. Pages refer to their parent, which build()
    // writes.
    int addPage(const PageContent &page);
    int pageObject(int index) const { return m_pages.at(index); }

    // A string in the file, written (and encrypted, when asked) by build().
    static QByteArray string(const QByteArray &bytes);
    // A text string: PDFDocEncoding for ASCII, else UTF-16BE with its byte-order mark.
    static QByteArray textString(const QString &text);

    void setInfo(const QString &title, const QString &author);
    // The outline's root object; its /First and the items are the caller's.
    void setOutlines(int number) { m_outlines = number; }
    // The standard security handler with 40-bit RC4 (revision 2): strings and streams are
    // encrypted; the user password opens the file.
    void encrypt(const QByteArray &userPassword, const QByteArray &ownerPassword);
    // The page tree's /Count, when a test wants it to lie.
    void setPageCountOverride(int count) { m_countOverride = count; }
    // A page tree of the caller's own, whose root object (set by the caller) the catalogue
    // names instead of the one build() writes over the pages of addPage.
    void setPagesRoot(int number) { m_ownPagesRoot = number; }

    QByteArray build() const;

private:
    QByteArray objectBytes(int number) const;

    QMap<int, QByteArray> m_objects;
    QList<int> m_pages;
    int m_next = 1;
    int m_pagesRoot = 0;
    std::optional<int> m_outlines;
    std::optional<int> m_info;
    std::optional<int> m_countOverride;
    std::optional<int> m_ownPagesRoot;
    // Encryption: the file key and the encryption dictionary's object.
    QByteArray m_key;
    int m_encrypt = 0;
    QByteArray m_fileId;
};

} // namespace pdftest

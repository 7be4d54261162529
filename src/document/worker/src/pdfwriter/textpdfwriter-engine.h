#pragma once

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qpdf_p.h>

#include "worker/textpdfwriter.h"

class QTextItemInt;

// Passes the engine's bytes on to the output and keeps those of its last part: the fonts and
// the cross-reference table, which the text maps replace and extend.
class PdfTailDevice : public QIODevice
{
public:
    explicit PdfTailDevice(QIODevice *out) : m_out(out) { open(QIODevice::WriteOnly); }

    void keep(bool on) { m_keeping = on; }
    const QByteArray &kept() const { return m_kept; }
    qint64 written() const { return m_written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    QIODevice *m_out;
    QByteArray m_kept;
    bool m_keeping = false;
    qint64 m_written = 0;
};

// What one embedded font's glyphs stand for, by their number in the embedded subset.
struct PdfFontText
{
    uint fontObject = 0;
    QList<QString> texts;
};

// A link of a page to a named place, its area in the page's points.
struct PdfLink
{
    uint object = 0;
    QRectF area;
    QByteArray name;
};

class TextPdfWriter::Engine : public QPdfEngine
{
public:
    explicit Engine(QIODevice *out);

    void drawTextItem(const QPointF &p, const QTextItem &item) override;
    bool end() override;
    // Hides the base's: a new page has no run before its first.
    bool newPage();
    void addLink(const QRectF &rect, const QByteArray &name);
    void setDestinations(const QHash<QByteArray, int> &pages) { m_destinations = pages; }

private:
    // The characters a text run was drawn from and where it stood on the page.
    struct DrawnRun
    {
        const QChar *begin = nullptr;
        const QChar *end = nullptr;
        QPointF origin;
        qreal height = 0;
    };

    QPdfEnginePrivate *pdf() { return static_cast<QPdfEnginePrivate *>(d_ptr.data()); }
    void noteClusters(const QTextItemInt &item);
    static void noteGlyph(QHash<glyph_t, QString> &drawn, glyph_t glyph, const QString &text);
    bool meetsOtherTextOnItsLine(const QPointF &p, const QTextItemInt &item);
    bool drawAfterWordBreak(const QPointF &p, const QTextItemInt &item);
    // Bytes into the current page's content stream.
    void writeToPage(const QByteArray &bytes);
    QList<PdfFontText> fontTexts();

    PdfTailDevice m_tail;
    // The characters each glyph of a face was drawn for; an empty text marks a glyph drawn
    // inside a cluster whose characters another glyph carries.
    QHash<QFontEngine::FaceId, QHash<glyph_t, QString>> m_drawn;
    DrawnRun m_lastRun;
    QList<PdfLink> m_links;
    QHash<QByteArray, int> m_destinations;
};

// Text as the hexadecimal digits of its UTF-16 code units, big-endian.
QByteArray pdfUtf16Hex(const QString &text);

// The text map (a ToUnicode CMap) of one font's glyphs.
QByteArray pdfTextMap(const QList<QString> &texts);
// An update appended to the PDF of fileSize bytes that ends with `tail`, giving each of the
// fonts its text map, each link its object and the document the pages of its named places (by
// the index of their page); empty when the tail is not the end of a PDF that names these fonts
// and pages.
QByteArray pdfTextMapUpdate(const QByteArray &tail, qint64 fileSize,
                            const QList<PdfFontText> &fonts, const QList<PdfLink> &links = {},
                            const QHash<QByteArray, int> &destinations = {});

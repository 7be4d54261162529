#pragma once

// One XHTML fragment of a book as a laid-out rich-text document: the XHTML is rewritten in
// one streaming pass for Qt's rich-text engine (pictures fitted to the page, inline SVG made
// pictures, misplaced table rows and cells dropped, spans that the style sheets show as
// blocks and block elements the engine does not know made blocks; a fragment that is not
// XML gets a second pass with its stray "<" and "&" taken as text), then the reader's layout
// is applied to the body text. Pages are bands of the page height.

#include "epub/epubcontext.h"

#include "epubcss.h"
#include "epubsvg.h"

#include <QHash>
#include <QImage>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <vector>

class QIODevice;
class QPainter;
class QSvgRenderer;
class QTextTable;
class QXmlStreamReader;
class QXmlStreamWriter;

class EPubFragmentDocument : public QTextDocument
{
    Q_OBJECT

public:
    // Bounds of what a fragment may make us decode or draw: a data URL's text, an inline
    // SVG's source, and the pixels of its raster.
    static constexpr qint64 MaxDataUrlBytes = qint64(16) << 20;
    static constexpr qint64 MaxSvgBytes = qint64(8) << 20;
    static constexpr qint64 MaxSvgPixels = qint64(4096) * 4096;
    // An inline SVG of more elements, or nested deeper, than a page of drawing holds is left
    // out: the renderer keeps and walks every element each time the page is drawn.
    static constexpr qint64 MaxSvgElements = 100000;
    static constexpr int MaxSvgDepth = 256;
    // Tables inside more tables than this, and elements deeper than a browser builds its
    // tree, lose their tags and keep their text.
    static constexpr std::size_t MaxTableDepth = 8;

    EPubFragmentDocument(const QString &path, EPubContext *context);
    ~EPubFragmentDocument() override;

    bool load(QIODevice *device);
    virtual QString language() const;
    void applyDefaultFormat();
    QImage renderSvg(const QString &key);
    // Draws an inline SVG into the rectangle the layout gave it, as shapes and text (a PDF
    // then holds its words); false for a key the fragment does not know.
    bool drawSvg(QPainter *painter, const QRectF &rect, const QString &key);
    // Draws the frame and alt text that stand in for a picture that cannot be read; false for
    // a key the fragment does not know.
    bool drawStandIn(QPainter *painter, const QRectF &rect, const QString &key);
    // The boxes of each occurrence of text (case-insensitive) in the words of an inline SVG
    // drawn into the rectangle, in the drawing's order.
    QList<QRectF> findInSvg(const QString &key, const QRectF &rect, const QString &text) const;
    // The text area of a page: the page less the effective margins (and 15 pixels of height).
    QSize availableSize() const;
    QMarginsF effectiveMargins() const;
    // The pages that the fragment's content reaches, at least one.
    int contentPageCount();
    // The strokes that make bold the letters whose font has no bold face, over the part of
    // the fragment in the clip, which the text's layout has drawn.
    void drawEmboldening(QPainter *painter, const QRectF &clip) const;
    // The paragraphs of more than one line that reach into the clip, in the text's order.
    std::vector<QTextBlock> blocksOfSeveralLines(const QRectF &clip) const;

    // The paragraphs' background pictures that a style sheet places (drawn under the text,
    // by drawFragment()), and the directions each repeats in.
    enum class Repeat { None, Across, Down, Both };
    void drawBackgroundPictures(QPainter *painter, const QRectF &clip) const;

    EPubContext::Layout layout;

Q_SIGNALS:
    void loadedResource(int type, QUrl url, QVariant resource);

protected:
    QVariant loadResource(int type, const QUrl &url) override;

private:
    // How a pass over the XHTML ended: at its end, at a fault the reader cannot go past (what
    // came before is kept), or with nothing to show (aborted, or no buffer to write to).
    enum class MarkupPass { Whole, Faulty, Refused };
    MarkupPass rewriteMarkup(const QByteArray &input, QByteArray &output);
    // Where the pass stands in each table it has open: a row or a cell out of its place is
    // left out.
    struct TableState
    {
        bool inRow = false;
        bool inCell = false;
    };
    void rewriteStartElement(QXmlStreamReader &reader, QXmlStreamWriter &writer,
                             std::vector<TableState> &tables);
    void rewriteEndElement(QXmlStreamReader &reader, QXmlStreamWriter &writer,
                           std::vector<TableState> &tables);
    // An element deeper than the tree may nest: its tags are left out and counted in
    // `flattened` until their end, except pictures, which come out whole.
    void flattenElement(QXmlStreamReader &reader, QXmlStreamWriter &writer, qsizetype &flattened);
    bool rewriteImage(QXmlStreamReader &reader, QXmlStreamWriter &writer);
    // An element whose style attribute names pictures, written with them found from the
    // chapter's folder; false for any other, which is left to the caller.
    bool writeWithPicturesOfItsStyle(QXmlStreamReader &reader, QXmlStreamWriter &writer);
    bool replaceInlineSvg(QXmlStreamReader &reader, QXmlStreamWriter &writer);
    bool copySvgImage(QXmlStreamReader &reader, QXmlStreamWriter &writer, bool &withinBounds);
    // The size an inline SVG is laid out at: its view box fitted into the page's text area.
    QSize svgSize(QSvgRenderer &renderer) const;
    // The text layer of a drawing: each run in its font at a size of LayerFontSize, placed and
    // scaled by the run's transform into the drawing's rectangle.
    static constexpr double LayerFontSize = 100.0;
    static QFont layerFont(const epub::SvgTextRun &run);
    static double layerAdvance(const epub::SvgTextRun &run, const QFont &font, qsizetype length);
    static QTransform layerTransform(const QSvgRenderer &renderer, const epub::SvgTextRun &run,
                                     const QRectF &rect);
    // The families of the book's fonts by the names its style sheets give them.
    QHash<QString, QString> fontFamilies() const;
    bool convertSvgImage(QXmlStreamReader &reader, QXmlStreamWriter &writer);
    // A <style> of the chapter, made as the book's linked sheets are.
    void rewriteStyle(QXmlStreamReader &reader, QXmlStreamWriter &writer);

    // Our drawing of pictures, given to the layout when it is first needed.
    void usePictureHandler();
    QString m_path;
    EPubContext *m_context;
    QObject *m_pictureHandler = nullptr;
    int m_svgCounter = 0;
    QHash<QString, QByteArray> m_svgCache;
    QHash<QString, QImage> m_svgImageCache;
    QHash<QString, std::shared_ptr<QSvgRenderer>> m_svgRenderers;
    QHash<QString, std::vector<epub::SvgTextRun>> m_svgTexts;
    // The alt text of each picture that cannot be read, by the key of its "standin:" source.
    QHash<QString, QString> m_standIns;
    QList<epubcss::ElementInfo> m_elementStack;
    // What the chapter's own style sheets may still cost.
    epubcss::SheetBudget m_styleBudget;
    // Text set regular where its font has no bold face, by the top of its paragraph, with the
    // lowest bottom of the paragraphs up to it.
    struct Emboldened
    {
        QRectF block;
        double bottom;
        QColor colour;
        int position;
        int length;
    };
    std::vector<Emboldened> m_emboldened;
    struct BackgroundPicture
    {
        // At the paragraph's start, which the passes after the reading may move.
        QTextCursor cursor;
        QImage picture;
        Repeat repeat;
        QPointF offset;
        // The left padding that the text stands right of the picture's box by.
        double padding;
    };
    std::vector<BackgroundPicture> m_backgrounds;
    // The body's background, taken off the page where pictures are drawn under the text.
    QBrush m_pageBackground;
    void takeBackgroundPictures();
    void emboldenWithoutBoldFaces();
    void placeEmboldened();
    // The paragraphs of more than one line, by their tops, with the lowest bottom of those up
    // to each: a printed page draws the hyphens of those on it alone, where a walk over the
    // chapter for each page took a third of a long chapter's print.
    struct Placed
    {
        QRectF block;
        double bottom;
        int position;
    };
    std::vector<Placed> m_severalLines;
    void placeBlocksOfSeveralLines();
};

// A format for a run of a chapter's letters, given when the pass that chose it has ended.
struct CharFormatRange
{
    int position;
    int length;
    QTextCharFormat format;
};
void setCharFormats(QTextDocument *document, const std::vector<CharFormatRange> &ranges);

void applyBlockFormats(QTextDocument *document, const EPubContext::Layout &layout,
                       const QString &language);
// The rectangles, one per line, that the characters [start, end) of a laid-out block cover,
// from `origin` (the block's top left) and less `top`.
QList<QRectF> lineRects(const QTextBlock &block, QPointF origin, int start, int end, double top);
// Removes the paragraphs at the end that show nothing.
void dropTrailingBlankBlocks(QTextDocument *document);
// Moves the names of anchors that stand at a paragraph's start from its first letters to the
// paragraph.
void moveAnchorsToBlocks(QTextDocument *document);
// Ends the line before each picture that the layout moved to a line of its own, as a line of
// its own paragraph.
void breakLinesBeforeImages(QTextDocument *document);
// The tables of the text in its order, without those inside their cells.
std::vector<QTextTable *> outerTables(QTextDocument *document);
// Gives the columns of each table that gives them no width their widths from what they hold,
// as browsers do. Takes a laid-out document.
void fitTableColumns(QTextDocument *document);
// Moves each table row that a page's end breaks, and that fits on a page, to the next page
// whole. Takes a laid-out document.
void keepTableRowsOnOnePage(QTextDocument *document);
// Makes each picture whose line is taller than a page's text area so much smaller that the
// line fits.
void fitPicturesToPageHeight(QTextDocument *document, double textHeight);
// Justifies paragraphs by widening their spaces alone. Qt spreads the letters of every word of
// a right-to-left paragraph apart, which parts their joins on the page, and the letters of a
// left-to-right line that holds no space (one word, a piece of a long one, an address):
// readers of the printed book's text then find words broken inside. Such a line is set flush
// to its start. Scripts written without spaces keep the room between their letters, and so
// does a right-to-left line without a space, which Qt would set against its end instead.
// The paragraphs it justifies lay out best with their glyphs kept from their last layout:
// keepShapesOfJustifiedBlocks() before it, or it lays them out again.
void justifyBySpaces(QTextDocument *document);
// Makes the justified paragraphs keep the glyphs that their next layout shapes; returns them.
std::vector<QTextBlock> keepShapesOfJustifiedBlocks(QTextDocument *document);
// Draws a hyphen at the end of each line of the clip that the layout ended inside a word,
// which it breaks anywhere, with no sign that the word goes on, once the word is wider than
// its line. Drawn, not put in the text: the chapter's text keeps its words whole for search.
void drawHyphensOfBrokenWords(QPainter *painter, QTextDocument *document, const QRectF &clip,
                              const QPalette &palette);
QImage renderFragmentPage(QTextDocument *document, int page, QSize imageSize, const QPointF &offset,
                          const QSizeF &scaledPageSize);
// Draws the part of a fragment's text in the clip, in the colours of print.
void drawFragment(QTextDocument *document, QPainter *painter, const QRectF &clip);
QPalette printPalette();
// The bytes of a base64 data URL; empty for another encoding, or one longer than the bound.
QByteArray decodeDataUrl(const QUrl &url);
// The media type a picture's bytes are of, from their content ("image/png", "image/jpeg").
QByteArray pictureMediaType(const QByteArray &data);

#pragma once

// One open book of the EPUB engine: its container, the text layout it is laid out with, its
// processed style sheets and fonts, the fragment index (the laid-out spine fragments and the
// table of contents with pages), the one fragment document loaded for display and, while the
// book is printed, the PDF output. It lives on its document's worker thread; the abort flag is
// the only value another thread writes.

#include "pestd/expected.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class EPubContainer;
class EPubFragmentDocument;
class File;
class QIODevice;
class QPainter;
class TextPdfWriter;
class QTextDocument;

namespace epubcss {
struct ElementInfo;
struct SheetBudget;
struct ElementStyle;
using ElementStyleCache = QHash<qint64, QHash<QString, std::optional<ElementStyle>>>;
} // namespace epubcss

class EPubContext : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QSizeF pageSize {-1, -1};
        QMarginsF minimumMargins;
        double builtinFontScale = 1.25;
    };

    struct Layout
    {
        double textScale = 1.0;
        double margins = 125.0;
        double lineHeight = 100.0;
        int textAlignment = 8;
        QString fontName;

        // Exact: an index made with another layout is not reused. A null and an empty font
        // name are alike.
        friend bool operator==(const Layout &, const Layout &) = default;
    };

    struct FragmentEntry
    {
        QString path;
        int firstBlock = 0;
        int blockCount = 0;
        int firstPage = 0;
        int pageCount = 0;
        friend bool operator==(const FragmentEntry &, const FragmentEntry &) = default;
    };

    struct TocEntry
    {
        QString title;
        QString target;
        int page = 0;
        int level = 0;
        friend bool operator==(const TocEntry &, const TocEntry &) = default;
    };

    // A link on a page: where it stands in page pixels, and the page of the book it leads to
    // (-1 when it leads to none), or the address it leads to outside the book.
    struct PageLink
    {
        QRectF rect;
        int page = -1;
        QString address;
    };

    struct FontEntry
    {
        QString alias;
        QString path;
        QString family;
    };

    static constexpr QSizeF DefaultPageSize {1404, 1872};
    // Text of scale 1.0 is this many pixels per em.
    static constexpr double PixelsPerEm = 38.0;
    static constexpr int DotsPerInch = 227;

    EPubContext();
    explicit EPubContext(const Options &options);
    ~EPubContext() override;

    bool openContainer(const QString &path);
    EPubContainer *container() const { return m_container.get(); }
    // A developer's look at the book as the container read it, on standard output.
    void dumpContainer();

    void setLayout(const Layout &layout) { m_layout = layout; }
    Layout layout() const { return m_layout; }
    QSizeF pageSize() const { return m_pageSize; }
    QMarginsF minimumMargins() const { return m_minimumMargins; }
    double builtinFontScale() const { return m_builtinFontScale; }
    bool paginate = false;
    const std::atomic_bool *abortFlag = nullptr;
    bool aborted() const { return abortFlag && abortFlag->load(); }

    // Style sheets and fonts.
    void loadStyleSheets();
    QString loadCss(const QUrl &url);
    // A sheet's text made readable for the text engine within the budget, its fonts loaded
    // (their files found from `base`, the sheet's folder), its lengths in page pixels.
    QString processCss(const QString &text, const QString &base, epubcss::SheetBudget &budget,
                       const QString &name);
    // A chapter's own <style>, made as its linked sheets are, with the book's fonts.
    QString chapterStyle(const QString &text, const QString &chapterPath,
                         epubcss::SheetBudget &budget);
    // The style attribute of an element of a chapter, its pictures found from the chapter's
    // folder, as a sheet's are from the sheet's.
    QString attributeStyle(const QString &style, const QString &chapterPath) const;
    bool loadFont(FontEntry font);
    // The book's font aliases in the sheet replaced by the families of the loaded fonts.
    int replaceFontAliases(QString &css) const;
    epubcss::ElementStyle elementStyle(const QList<epubcss::ElementInfo> &stack);
    bool isBlockElement(const epubcss::ElementInfo &element);
    const QHash<QUrl, QByteArray> &styleSheetData() const { return m_styleSheetData; }
    const QStringList &styleSheets() const { return m_styleSheets; }
    const QList<FontEntry> &fonts() const { return m_fonts; }

    // The fragment index file.
    bool writeIndex(const QString &path);
    bool loadIndex(const QString &path);

    // Laying out and drawing.
    void rebuildIndex();
    int pageCount() const;
    QList<TocEntry> tableOfContents() const { return m_toc; }
    const QList<FragmentEntry> &fragments() const { return m_fragments; }
    void loadFragment(int index);
    void unloadFragment();
    QImage render(int fragment, int page, QSize imageSize, const QPointF &offset,
                  const QSizeF &scaledPageSize);
    QImage renderPage(int page, QSize imageSize, const QPointF &offset,
                      const QSizeF &scaledPageSize);
    void printPage(QPainter *painter, int page, const FragmentEntry &entry,
                   QTextDocument *document);
    // Draws one page of the book (counted through all fragments), from the fragment that
    // holds it.
    void paintBookPage(QPainter *painter, int page);
    static int findAnchorPosition(QTextDocument *document, const QString &anchor);
    // Where each anchor name of the document stands.
    static QHash<QString, int> anchorPositions(QTextDocument *document);
    // The links of a page of the book.
    QList<PageLink> linksOnPage(int page);
    // The page a link of the fragment at `fromPath` leads to, -1 when it leads to no part of
    // the book.
    int linkTarget(const QString &fromPath, const QString &href) const;
    // The fragment that holds a page of the book, -1 when none does.
    int fragmentForPage(int page) const;
    // The rectangles (in page pixels) of each occurrence of text on a page, one per line it
    // covers, case-insensitive, in reading order.
    QList<QList<QRectF>> findOnPage(int page, const QString &text);

    // The PDF output: opened for a path, finished and closed for an empty one. Closing
    // reports whether every byte reached the file.
    bool setPdfOutput(const QString &path);

    // Stores the cover picture of a book as a PNG thumbnail unless one is there.
    static pestd::expected<QString, std::string>
    extractAndStoreCoverArtwork(const QString &epubPath, const QString &thumbnailPath,
                                const std::function<bool()> &hasEnoughSpace);

Q_SIGNALS:
    void loadedResource(int type, QUrl url, QVariant resource);
    void rebuildProgress(double progress);

private:
    struct LoadedFragment
    {
        int index = -1;
        std::unique_ptr<EPubFragmentDocument> document;
        FragmentEntry entry;
    };

    std::unique_ptr<EPubFragmentDocument> createFragment(const QString &path);
    // The markup of a spine item: its file, or a page around it for a picture.
    std::shared_ptr<QIODevice> openFragmentFile(const QString &path, const QByteArray &mediaType);
    bool finishPdf();
    static QHash<QString, int> anchorPages(QTextDocument *document, int firstPage);
    // The path and anchor of the part of the book a link of the fragment at `fromPath` names.
    static std::optional<std::pair<QString, QString>> linkPlace(const QString &fromPath,
                                                                const QString &href);
    int placePage(const QString &path, const QString &anchor) const;
    // A link of a printed page to a part of the book: the area of one of its lines on the
    // page and its place's name.
    struct PrintedLink
    {
        QRectF area;
        QByteArray name;
    };
    // The links of a laid-out fragment to parts of the book, by the fragment's pages.
    std::vector<QList<PrintedLink>> bookLinks(QTextDocument *document, const QString &path,
                                              int pageCount);
    void printLinks(const QList<PrintedLink> &links);
    QHash<QByteArray, int> linkDestinations() const;
    void noteAnchorPages(const QString &path, QTextDocument *document, int firstPage);

    std::unique_ptr<EPubContainer> m_container;
    Layout m_layout;
    std::shared_ptr<File> m_pdfFile;
    std::unique_ptr<TextPdfWriter> m_pdfWriter;
    // Pages printed into the open output: every page but the first begins with newPage().
    int m_printedPages = 0;
    QList<FragmentEntry> m_fragments;
    QHash<QUrl, QByteArray> m_styleSheetData;
    std::unique_ptr<epubcss::ElementStyleCache> m_styleCache;
    // What the book's style sheets may still cost, from the first sheet loaded.
    std::unique_ptr<epubcss::SheetBudget> m_styleBudget;
    QStringList m_styleSheets;
    QList<FontEntry> m_fonts;
    QList<TocEntry> m_toc;
    // By fragment path, the book page of each anchor name, for the fragments laid out so far.
    QHash<QString, QHash<QString, int>> m_anchorPages;
    // The places that the printed book's links lead to, named by their index.
    QHash<QString, QByteArray> m_linkNames;
    QList<std::pair<QString, QString>> m_linkPlaces;
    LoadedFragment m_loadedFragment;
    QSizeF m_pageSize;
    QMarginsF m_minimumMargins;
    double m_builtinFontScale = 1.25;
};

// The load pass of a fragment and its default format.

#include "epubfragmentdocument.h"

#include "epub-log.h"
#include "epub/epubcontainer.h"
#include "epubhtml.h"
#include "epubmarkup.h"
#include "epubsvgpicture.h"
#include "filesystem/read-up-to.h"
#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QTextFrame>
#include <QTextOption>

#include <algorithm>
#include <cmath>

EPubFragmentDocument::EPubFragmentDocument(const QString &path, EPubContext *context)
    : m_path(path), m_context(context)
{
    setBaseUrl(QUrl(path));
}

void EPubFragmentDocument::usePictureHandler()
{
    if (m_pictureHandler)
        return;
    QAbstractTextDocumentLayout *pictures = documentLayout();
    m_pictureHandler
        = new EPubSvgPictureHandler(this, pictures->handlerForObject(QTextFormat::ImageObject));
    pictures->registerHandler(QTextFormat::ImageObject, m_pictureHandler);
}

EPubFragmentDocument::~EPubFragmentDocument() = default;

QString EPubFragmentDocument::language() const
{
    if (!m_context || !m_context->container())
        return {};
    return m_context->container()->metadata().value(QStringLiteral("language"));
}

QMarginsF EPubFragmentDocument::effectiveMargins() const
{
    const QMarginsF page = m_context ? m_context->minimumMargins() : QMarginsF();
    return QMarginsF(std::max(page.left(), layout.margins), std::max(page.top(), layout.margins),
                     std::max(page.right(), layout.margins),
                     std::max(page.bottom(), layout.margins));
}

int EPubFragmentDocument::contentPageCount()
{
    // The text engine's document goes on below the last line by that line's leading and the
    // root frame's bottom margin, so a fragment whose text ended close to a page's end was
    // given one more page, which showed nothing.
    const double height = pageSize().height();
    if (height <= 0)
        return pageCount();
    const QTextFrameFormat format = rootFrame()->frameFormat();
    const double bottom = documentLayout()->documentSize().height() - format.bottomMargin()
        - format.padding() - format.border();
    return std::max(1, int(std::ceil((bottom - 0.5) / height)));
}

QSize EPubFragmentDocument::availableSize() const
{
    const QMarginsF margins = effectiveMargins();
    const QSizeF page = pageSize().isValid() ? pageSize() : EPubContext::DefaultPageSize;
    return QSize(int(page.width() - (margins.right() + margins.left())),
                 int(page.height() - (margins.bottom() + margins.top() + 15)));
}

void EPubFragmentDocument::applyDefaultFormat()
{
    QFont font;
    font.setPixelSize(std::max(1, int(layout.textScale * EPubContext::PixelsPerEm)));
    font.setFamily(layout.fontName.isEmpty() ? QStringLiteral("EB Garamond") : layout.fontName);
    font.setWeight(QFont::Normal);
    setDefaultFont(font);
    const double lineHeight = layout.lineHeight > 0 ? layout.lineHeight / 100 : 1.0;
    // Cells that the book gives no padding stand apart by a little of their text's height
    // above and below, and more beside: Qt sets them touching ("1Cox1"). Qt reckons an em of
    // padding by the application's font, not the text's, so the room is given in pixels.
    const double em = std::max(1.0, layout.textScale * EPubContext::PixelsPerEm);
    setDefaultStyleSheet(QStringLiteral("p { line-height: %1 } h1, h2, h3 { margin-top: 2em; "
                                        "margin-bottom: 1em } code {font-family: 'Noto Sans Mono'} "
                                        "td, th { padding: %2px %3px }")
                             .arg(QString::number(lineHeight, 'g', 6), QString::number(0.1 * em),
                                  QString::number(0.4 * em)));
    const QMarginsF margins = effectiveMargins();
    QTextFrameFormat format = rootFrame()->frameFormat();
    format.setLeftMargin(margins.left());
    format.setRightMargin(margins.right());
    format.setTopMargin(margins.top());
    format.setBottomMargin(margins.bottom());
    rootFrame()->setFrameFormat(format);
    setDocumentMargin(0);
    // A word wider than the page (a path, an address, a line of code) is broken where it
    // reaches the edge instead of running past it.
    QTextOption option = defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setDefaultTextOption(option);
}

bool EPubFragmentDocument::load(QIODevice *device)
{
    if (!device)
        return false;
    const QByteArray input = pefs::readUpTo(*device, EPubContainer::MaxFileBytes);
    applyDefaultFormat();
    QByteArray output;
    MarkupPass pass = rewriteMarkup(input, output);
    // The reader cannot go on past a fault: read the chapter again with the characters that
    // open no markup taken as text, as a browser shows them, instead of losing what follows.
    if (pass == MarkupPass::Faulty) {
        const QByteArray repaired = epub::escapeStrayMarkup(input);
        if (repaired != input) {
            LOG_INFO(lcEpubFragment, "{} holds markup that is not XML; read as text", m_path);
            pass = rewriteMarkup(repaired, output);
        }
    }
    // Tags left open or closed out of turn, or a "<word>" in a script whose letters XML takes
    // for a name: read as a browser reads it, the chapter keeps all of its text.
    if (pass == MarkupPass::Faulty) {
        const QByteArray rebuilt = epub::xhtmlFromHtml(input);
        if (rebuilt.isEmpty()) {
            LOG_WARNING(lcEpubFragment, "{} is not well-formed XHTML and cannot be repaired",
                        m_path);
        } else {
            LOG_INFO(lcEpubFragment, "{} is not well-formed XHTML; repaired as HTML", m_path);
            pass = rewriteMarkup(rebuilt, output);
        }
    }
    if (pass == MarkupPass::Refused)
        return false;
    setHtml(QString::fromUtf8(output));
    takeBackgroundPictures();
    applyDefaultFormat();
    applyBlockFormats(this, layout, language());
    emboldenWithoutBoldFaces();
    moveAnchorsToBlocks(this);
    // The layout comes into being here, when the text is made: once there is one, every edit
    // before (the markup, the default font, the paragraphs' formats) would lay the chapter out
    // again, which cost a book a sixth of its print.
    usePictureHandler();
    breakLinesBeforeImages(this);
    const QMarginsF margins = effectiveMargins();
    const QSizeF page = pageSize().isValid() ? pageSize() : EPubContext::DefaultPageSize;
    fitPicturesToPageHeight(this, page.height() - margins.top() - margins.bottom());
    // The passes above laid the text out as far as their pictures and then changed it. Qt's
    // layout takes the paragraphs after a change for laid out already, moving them as they
    // are, where they were only waiting to be: they kept no lines, and pages after a listing
    // came out empty, their text neither drawn nor found. The layout starts over from the
    // finished text, and is finished here, so that what changes it later (the justification,
    // the chapter's blank end) meets no paragraph still waiting. The justified paragraphs keep
    // the glyphs this layout shapes, which the justification then marks.
    keepShapesOfJustifiedBlocks(this);
    markContentsDirty(0, characterCount());
    (void)documentLayout()->documentSize();
    fitTableColumns(this);
    keepTableRowsOnOnePage(this);
    dropTrailingBlankBlocks(this);
    // Last: an edit of the document shapes its paragraphs anew, without the places of
    // justification this changes.
    justifyBySpaces(this);
    placeEmboldened();
    placeBlocksOfSeveralLines();
    return true;
}

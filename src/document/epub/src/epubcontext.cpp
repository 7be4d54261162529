// The context's construction, the book it opens (and a dump of it) and its style sheets and fonts.

#include "epub/epubcontext.h"

#include "epub-log.h"
#include "epub/epubcontainer.h"
#include "epub/epubpath.h"
#include "epubcss.h"
#include "epubfragmentdocument.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "filesystem/read-up-to.h"
#include "shared/log.h"
#include "worker/textpdfwriter.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMetaEnum>

#include <cstdio>

// Opens a book, turns its style sheets into text that Qt's rich-text engine can use, and answers
// style questions about the elements of its chapters. loadStyleSheets sends the listed sheets
// through loadCss and processCss, which also registers their fonts in m_fonts; font aliases are
// replaced after the last sheet is read. A chapter's own style text takes the same route through
// chapterStyle, with a budget its caller supplies. openContainer has to come before whatever reads
// from the book, because those methods use m_container as they find it.
EPubContext::EPubContext() : EPubContext(Options()) { }

// Bad options fall back instead of failing: a page size that is not valid gives DefaultPageSize,
// and a font scale of zero or less gives 1.0, so the stored scale is positive.
EPubContext::EPubContext(const Options &options)
    : m_styleCache(std::make_unique<epubcss::ElementStyleCache>()),
      m_styleBudget(std::make_unique<epubcss::SheetBudget>()),
      m_pageSize(options.pageSize.isValid() ? options.pageSize : DefaultPageSize),
      m_minimumMargins(options.minimumMargins),
      m_builtinFontScale(options.builtinFontScale > 0 ? options.builtinFontScale : 1.0)
{ }

EPubContext::~EPubContext()
{
    // Emptied in the body so that what it holds goes while the context's other members still
    // exist; documents from createFragment are handed a pointer to this context.
    m_loadedFragment = {};
}

bool EPubContext::openContainer(const QString &path)
{
    // The new container replaces the earlier one even if open() then fails, so a non-null
    // m_container does not mean that a book is open. Sheets and fonts are not touched here;
    // loadStyleSheets reads them.
    m_container = std::make_unique<EPubContainer>();
    return m_container->open(path);
}

void EPubContext::dumpContainer()
{
    if (!m_container)
        return;
    // Arguments, never the format: titles and ids of the book may hold '%'.
    const auto text = [](const QString &value) { return value.toLocal8Bit(); };
    std::printf("EPUB Container:\n");
    std::printf(" - Items:\n");
    for (const QString &id : m_container->spine())
        std::printf("   - '%s'\n", text(id).constData());
    std::printf(" - Cover Item ID: '%s'\n", text(m_container->coverItemId()).constData());
    std::printf(" - Creators:\n");
    for (const QString &creator : m_container->creators())
        std::printf("   - '%s'\n", text(creator).constData());
    std::printf(" - Table of Contents:\n");
    const EPubContainer::TableOfContentsMap toc = m_container->takeTableOfContents();
    for (auto it = toc.cbegin(); it != toc.cend(); ++it) {
        std::printf("   - [%d]: title='%s', target='%s', level=%d\n", it.key(),
                    text(it->title).constData(), text(it->target).constData(), it->level);
    }
    std::printf(" - Standard Pages:\n");
    // Other is listed too, always empty: those pages are kept by their type's text.
    const QMetaEnum pages = QMetaEnum::fromType<EPubContainer::StandardPage>();
    // Relies on the enumerators from CoverPage to Other being consecutive: for a number without an
    // enumerator valueToKey returns a null pointer, which must not reach %s.
    for (int page = EPubContainer::CoverPage; page <= EPubContainer::Other; ++page) {
        std::printf("   - %s: '%s'\n", pages.valueToKey(page),
                    text(m_container->standardPage(EPubContainer::StandardPage(page))).constData());
    }
}

std::unique_ptr<EPubFragmentDocument> EPubContext::createFragment(const QString &path)
{
    // The caller owns the document, which gets a bare pointer to this context along with the page
    // size and layout in force now.
    auto document = std::make_unique<EPubFragmentDocument>(path, this);
    document->setPageSize(m_pageSize);
    document->layout = m_layout;
    return document;
}

void EPubContext::loadStyleSheets()
{
    // A reload starts from nothing. Fonts left in m_fonts would count as loaded in loadFont, and
    // without a fresh budget the sheets would be charged against what the previous load had left.
    m_styleSheetData.clear();
    m_styleSheets.clear();
    m_fonts.clear();
    *m_styleBudget = {};
    // The sheets are held back until the last one is read: its @font-face may declare an alias
    // that the first sheet uses, and replacing aliases while loading would miss it.
    QList<std::pair<QUrl, QString>> sheets;
    for (const QString &path : m_container->stylesheets()) {
        const QUrl url(path, QUrl::TolerantMode);
        sheets.append({url, loadCss(url)});
    }
    if (!m_fonts.isEmpty()) {
        int replaced = 0;
        for (auto &sheet : sheets)
            replaced += replaceFontAliases(sheet.second);
        LOG_DEBUG(lcEpubContext, "{} fonts loaded, replaced {} occurences in {} css",
                  m_fonts.size(), replaced, sheets.size());
    }
    // The position in m_styleSheets is the sheet index that elementStyle and isBlockElement pass
    // to the style cache. A sheet that could not be read still takes its place, as empty text.
    for (const auto &sheet : std::as_const(sheets)) {
        m_styleSheetData.insert(sheet.first, sheet.second.toUtf8());
        m_styleSheets.append(sheet.second);
    }
}

int EPubContext::replaceFontAliases(QString &css) const
{
    if (m_fonts.isEmpty())
        return 0;
    QList<epubcss::FontAlias> aliases;
    // The order of loading is kept, and it matters: where two fonts share an alias,
    // replaceFontFamilies uses the first.
    for (const FontEntry &font : std::as_const(m_fonts))
        aliases.append({font.alias, font.path, font.family});
    return epubcss::replaceFontFamilies(aliases, css);
}

namespace {

// The folder of a book's file that the paths of its style sheet start from.
QString styleBase(const QString &path)
{
    // "." stands for the top of the book and becomes an empty base; another directory gets a
    // closing slash, so "OEBPS/css" becomes "OEBPS/css/" and a relative path can be put straight
    // behind it.
    const QString directory = FileSystem::directoryPath(path);
    return directory == QLatin1String(".") ? QString() : directory + QLatin1Char('/');
}

} // namespace

QString EPubContext::chapterStyle(const QString &text, const QString &chapterPath,
                                  epubcss::SheetBudget &budget)
{
    // processCss goes first because it loads the fonts the chapter's own @font-face rules declare;
    // replaceFontAliases then finds them in m_fonts, next to those of the book's sheets.
    QString css = processCss(text, styleBase(chapterPath), budget, chapterPath);
    replaceFontAliases(css);
    return css;
}

QString EPubContext::attributeStyle(const QString &style, const QString &chapterPath) const
{
    QString resolved = style;
    // A style attribute is a bare list of declarations and cannot take the route through
    // processCss: readRule treats text without a '{' as an unfinished rule and drops it.
    epubcss::markLeftPadding(resolved);
    if (epubcss::resolveSheetUrls(resolved, styleBase(chapterPath)) > 0) {
        LOG_WARNING(lcEpubContext, "{}: refusing a picture outside the book", chapterPath);
        m_container->noteRefusedPath();
    }
    return resolved;
}

QString EPubContext::loadCss(const QUrl &url)
{
    // Names in the container are looked up decoded: "my%20style.css" is asked for as "my
    // style.css".
    const QString path = url.path(QUrl::FullyDecoded);
    const std::shared_ptr<QIODevice> device = m_container->getFile(path);
    if (!device) {
        LOG_WARNING(lcEpubContext, "Unable to get device for {}", url.toString());
        return {};
    }
    const QByteArray data = pefs::readUpTo(*device, EPubContainer::MaxFileBytes);
    // The sheets loaded here share m_styleBudget, so what an early sheet uses up is no longer
    // there for a later one.
    const QString css
        = processCss(QString::fromLocal8Bit(data), styleBase(path), *m_styleBudget, url.toString());
    // The text goes out with the book's font aliases still in it; loadStyleSheets replaces them
    // later.
    Q_EMIT loadedResource(QTextDocument::StyleSheetResource, url, css);
    return css;
}

QString EPubContext::processCss(const QString &text, const QString &base,
                                epubcss::SheetBudget &budget, const QString &name)
{
    QElapsedTimer timer;
    timer.start();
    epubcss::SheetCuts cuts;
    // Comes before the other steps so that their patterns run over text already cut to the budget.
    QString css = epubcss::readableStyleSheet(text, budget, cuts);
    if (cuts.rules > 0 || cuts.selectors > 0) {
        LOG_WARNING(lcEpubContext,
                    "{}: left out {} rules and {} selectors, over what a book's style sheets may "
                    "hold ({} rules, {} compound selectors, {} deep, {} characters)",
                    name, cuts.rules, cuts.selectors, epubcss::MaxStyleRules,
                    epubcss::MaxStyleCompounds, epubcss::MaxSelectorDepth,
                    epubcss::MaxStyleCharacters);
    }
    if (cuts.atRules > 0)
        LOG_DEBUG(lcEpubContext, "{}: left out {} at-rules the text engine cannot read", name,
                  cuts.atRules);
    const QList<epubcss::FontAlias> faces = epubcss::parseFontFaces(css);
    int loaded = 0;
    for (const epubcss::FontAlias &face : faces) {
        // No value means that the source leads out of the book. That face is skipped and noted in
        // the container, and the remaining ones are still tried.
        const std::optional<QString> fontPath = epub::resolveBookPath(base, face.src);
        if (!fontPath) {
            LOG_WARNING(lcEpubContext, "Refusing font {} outside the book", face.alias);
            m_container->noteRefusedPath();
            continue;
        }
        // A font registered earlier counts as loaded too, so the logged number is that of usable
        // faces, not of new ones.
        if (loadFont(FontEntry {face.alias, *fontPath, QString()}))
            ++loaded;
    }
    LOG_DEBUG(lcEpubContext, "{} of {} fonts loaded for {}", loaded, faces.size(), name);
    const double pixelsPerEm = m_layout.textScale * PixelsPerEm;
    // Has to run before the em rule. At 20 pixels per em, "line-height: 1.5em;" becomes 150% here;
    // had the em rule made it 30px first, the result would be 30 / 16, or 187%.
    const int lineHeights = epubcss::convertLineHeight(css);
    const int ems = epubcss::convertEmToPx(css, pixelsPerEm);
    const int fontSizes = epubcss::convertFontSizePercent(css, pixelsPerEm);
    // Rounded up to whole pixels: at a DotsPerInch of 96, 1cm is 37.8 and becomes 38px.
    const int cms = epubcss::convertCmToPx(css, DotsPerInch / 2.54);
    const int pts = epubcss::convertPtToPx(css, DotsPerInch);
    epubcss::removeInitialBackground(css);
    // Needs the unit rules done, since it reads only pixels and bare numbers. At 20 pixels per em,
    // "padding-left: 2em;" is 40px by now and gets "-qt-user-state: 40; " put in front of it.
    epubcss::markLeftPadding(css);
    const int justify = epubcss::replaceJustify(css);
    // Last: the placements of background pictures are read in pixels.
    if (const int refused = epubcss::resolveSheetUrls(css, base); refused > 0) {
        LOG_WARNING(lcEpubContext, "{}: refusing {} pictures outside the book", name, refused);
        m_container->noteRefusedPath();
    }
    LOG_DEBUG(lcEpubContext,
              "loaded CSS in {:.3f}ms, line-height={}, em={}, cm={}, fontSize={}, pt={}, "
              "justify={}",
              timer.nsecsElapsed() / 1e6, lineHeights, ems, cms, fontSizes, pts, justify);
    return css;
}

bool EPubContext::loadFont(FontEntry font)
{
    LOG_DEBUG(lcEpubContext, "Loading font {} at: {}", font.alias, font.path);
    // A chapter's own style sheet is read each time the chapter is laid out or shown: its
    // fonts are registered once.
    for (const FontEntry &loaded : std::as_const(m_fonts)) {
        // Both must agree: the same file under a second alias needs an entry of its own, or that
        // alias would never be replaced.
        if (loaded.alias == font.alias && loaded.path == font.path)
            return true;
    }
    const std::shared_ptr<QIODevice> device = m_container->getFile(font.path);
    if (!device) {
        LOG_WARNING(lcEpubContext, "Failed to open {} at: {}", font.alias, font.path);
        return false;
    }
    QByteArray data = pefs::readUpTo(*device, EPubContainer::MaxFileBytes);
    // Must come before the font database sees the bytes, which have to be a plain font file by
    // then.
    m_container->removeObfuscation(font.path, data);
    if (data.isEmpty()) {
        LOG_WARNING(lcEpubContext, "Could not read any data from {}", font.path);
        return false;
    }
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0) {
        LOG_WARNING(lcEpubContext, "Failed to add {} {} in font database", font.alias, font.path);
        return false;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        LOG_WARNING(lcEpubContext, "No font families found for {} {} id: {}", font.alias, font.path,
                    id);
        return false;
    }
    QString family = families.constFirst();
    if (family.isEmpty()) {
        LOG_WARNING(lcEpubContext, "Empty font family found for {} {} id: {}", font.alias,
                    font.path, id);
        return false;
    }
    // Quotes keep a name with spaces together in the css: Noto Serif goes in as "Noto Serif" with
    // its quotes.
    if (family.contains(QLatin1Char(' ')) && !family.startsWith(QLatin1Char('"')))
        family = QLatin1Char('"') + family + QLatin1Char('"');
    font.family = family;
    // Reached only after every check, so an entry added here has a family that is not empty. A
    // font that failed is not remembered and is tried again the next time a sheet names it.
    m_fonts.append(font);
    LOG_DEBUG(lcEpubContext, " - successfully added as {}", family);
    return true;
}

epubcss::ElementStyle EPubContext::elementStyle(const QList<epubcss::ElementInfo> &stack)
{
    epubcss::ElementStyle result;
    // Sheets are joined by the same accumulate that joins nested elements: their scales multiply
    // and their margins add up, instead of the later sheet replacing the earlier.
    for (qsizetype i = 0; i < m_styleSheets.size(); ++i)
        result.accumulate(
            epubcss::parseDataAccumulated(stack, i, m_styleSheets.at(i), *m_styleCache));
    return result;
}

bool EPubContext::isBlockElement(const epubcss::ElementInfo &element)
{
    // Stays empty until a sheet states a display for the element; the last sheet that does
    // decides. With none the answer is false, even for a div, as no built-in defaults are
    // consulted.
    std::optional<bool> block;
    for (qsizetype i = 0; i < m_styleSheets.size(); ++i) {
        const epubcss::ElementStyle style
            = epubcss::parseData(element, i, m_styleSheets.at(i), *m_styleCache);
        if (style.isBlock)
            block = style.isBlock;
    }
    return block.value_or(false);
}

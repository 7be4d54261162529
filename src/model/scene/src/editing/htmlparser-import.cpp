/*
 * Turns pasted HTML into a scene text container by letting Qt parse it and then reading the
 * resulting blocks. parseHtml rewrites the style sheet, loads the result into a document that
 * answers its own resource requests, and trims blocks made of bare line breaks. The container's
 * parser then takes pastedParagraphStyle as a callback, which looks at list membership first and
 * at heading level or font size after that.
 */
#include "scene/editing/htmlparser.h"

#include "editing/htmlparser-log.h"

#include "scene/editing/clipboardimagesanitizer.h"

#include "shared/log.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcHtmlParser, "qz.htmlparser", QtInfoMsg)

namespace {

// Pasted HTML comes from any program. QTextDocument would read the files its images and
// style sheets name (and a resource provider set elsewhere in the process might fetch
// them), so this document answers every resource itself: an image from a data URL of the
// HTML, bounded before decoding, and nothing else at all.
class PastedHtmlDocument : public QTextDocument
{
public:
    PastedHtmlDocument()
    {
        setResourceProvider([](const QUrl &) { return QVariant(); });
    }

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        // Refusals are valid variants around an empty byte array, because QTextDocument goes on to
        // ask its resource providers when loadResource returns an invalid one.
        if (type != QTextDocument::ImageResource
            || name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
            return QVariant(QByteArray());
        // data:[<media type>][;base64],<data>
        const QString path = name.path(QUrl::FullyEncoded);
        const qsizetype comma = path.indexOf(QLatin1Char(','));
        if (comma < 0)
            return QVariant(QByteArray());
        const QString header = path.left(comma);
        if (!header.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
            return QVariant(QByteArray());
        // For data:image/png;base64,QUJD the header is image/png;base64 and the payload QUJD,
        // which decodes to the bytes ABC. Percent escapes go first because the path was taken
        // fully encoded.
        const QByteArray payload = QByteArray::fromPercentEncoding(path.mid(comma + 1).toLatin1());
        const QByteArray bytes = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
            ? QByteArray::fromBase64(payload)
            : payload;
        const QImage image = decodeClipboardImage(bytes);
        if (image.isNull())
            return QVariant(QByteArray());
        return image;
    }
};

const QRegularExpression &styleElementPattern()
{
    // The lazy repeat ends each match at the nearest closing tag, so two style elements do not
    // merge into one match with the body between them.
    static const QRegularExpression pattern(QStringLiteral("<style((.|\\n|\\r)*?)<\\/style>"));
    return pattern;
}

const QRegularExpression &pixelFontPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(font:|font-size:)\\s?([0-9]*[.])?[0-9]+px"));
    return pattern;
}

// Font sizes in pixels of the first style element become points of the same number, and
// that element replaces every style element.
QString rewriteStyleSheet(const QString &html)
{
    const QRegularExpressionMatch first = styleElementPattern().match(html);
    if (!first.hasMatch())
        return html;
    QString style = first.captured(0);
    // Matches run over this untouched copy while style changes. Each replace covers every
    // occurrence of the matched text, so font-size:16px becomes font-size:16pt everywhere at once
    // and a repeated match finds nothing left.
    const QString original = style;
    QRegularExpressionMatchIterator sizes = pixelFontPattern().globalMatch(original);
    while (sizes.hasNext()) {
        const QString size = sizes.next().captured(0);
        QString points = size;
        points.replace(QLatin1String("px"), QLatin1String("pt"));
        style.replace(size, points);
    }
    QString rewritten = html;
    rewritten.replace(styleElementPattern(), style);
    return rewritten;
}

bool fontSizeIn(const QFont &font, double low, double high)
{
    // QFont reports -1 for the unit that was not used to set the size, which is below the ranges
    // used here.
    const double points = font.pointSizeF();
    const int pixels = font.pixelSize();
    return (points >= low && points <= high) || (pixels >= low && pixels <= high);
}

int headingLevel(const QTextBlock &block)
{
    const int level = block.blockFormat().headingLevel();
    if (level > 0)
        return level;
    const QList<QTextLayout::FormatRange> formats = block.textFormats();
    const auto any = [&formats](double low, double high) {
        return std::any_of(formats.begin(), formats.end(), [=](const QTextLayout::FormatRange &r) {
            return fontSizeIn(r.format.font(), low, high);
        });
    };
    // The smallest range is tried first, so a block with runs of 19 and 30 points gives 3. One
    // matching run is enough to decide for the block.
    if (any(18, 20))
        return 3;
    if (any(21, 24))
        return 2;
    if (any(24.000001, 1e9))
        return 1;
    return 0;
}

scene::ParagraphStyle pastedParagraphStyle(const QTextBlock &block)
{
    if (const QTextList *list = block.textList()) {
        const QTextListFormat format = list->format();
        LOG_DEBUG(lcHtmlParser, "block is list, indent={}", format.indent());
        // Qt numbers its list styles downwards from ListDisc at -1, so the numbered kinds run from
        // ListDecimal at -4 to ListUpperRoman at -8 and the comparison reads reversed.
        const int style = format.style();
        scene::ParagraphStyle paragraph
            = style <= QTextListFormat::ListDecimal && style >= QTextListFormat::ListUpperRoman
            ? scene::ParagraphStyle::numberedList()
            : scene::ParagraphStyle::bulletpoint();
        // An outermost list has indent 1 in Qt and gets level 0 here.
        paragraph.setIndentLevel(format.indent() - 1);
        return paragraph;
    }
    switch (headingLevel(block)) {
    case 1:
        return scene::ParagraphStyle::title();
    case 2:
        return scene::ParagraphStyle::subheading();
    case 3:
        return scene::ParagraphStyle::subheading2();
    default:
        return scene::ParagraphStyle::paragraph();
    }
}

} // namespace

namespace HtmlParser {

scene::TextContainer parseHtml(const QString &html, scene::TextContainer::ImageToggle imageMode)
{
    // Pasted text stays out of the log: only its size.
    LOG_DEBUG(lcHtmlParser, "parseHtml: {} characters", html.size());
    PastedHtmlDocument document;
    document.setHtml(rewriteStyleSheet(html));
    if (document.toRawText().isEmpty()) {
        LOG_WARNING(lcHtmlParser, "empty text");
        return {};
    }

    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // all_of is true for an empty range, so the emptiness test matters: deleteChar in an empty
        // block would remove its paragraph break and join it with the next block.
        const bool onlyBreaks = !text.isEmpty()
            && std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c == QChar::LineSeparator; });
        if (onlyBreaks) {
            LOG_DEBUG(lcHtmlParser, "remove line break from block: {}", block.blockNumber());
            cursor.setPosition(block.position());
            // One separator goes, so a paragraph holding a single br becomes empty. The number of
            // blocks stays the same, so the walk continues undisturbed.
            cursor.deleteChar();
        }
    }
    LOG_DEBUG(lcHtmlParser, "blocks={}", document.blockCount());
    return scene::TextContainer::parseBlock(document, 0, std::nullopt, pastedParagraphStyle,
                                            nullptr, imageMode);
}

} // namespace HtmlParser

#include "epubsvg.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <optional>
#include <vector>

namespace epub {

namespace {

// Text of no size of its own is 16 pixels high, as browsers set it.
constexpr double kSvgDefaultFontSize = 16.0;

QString unquoted(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('\''))
        && name.back() == name.front())
        name = name.mid(1, name.size() - 2).trimmed();
    return name;
}

QString mappedFamilies(const QString &list, const QHash<QString, QString> &families)
{
    QStringList names = list.split(QLatin1Char(','));
    bool changed = false;
    for (QString &name : names) {
        const auto found = families.constFind(unquoted(name));
        if (found != families.constEnd()) {
            name = *found;
            changed = true;
        }
    }
    return changed ? names.join(QLatin1Char(',')) : list;
}

// The font-family declarations of a style attribute or sheet with the book's families.
QString mappedCss(const QString &css, const QHash<QString, QString> &families)
{
    static const QRegularExpression declaration(QStringLiteral("(font-family\\s*:)([^;}!]*)"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype last = 0;
    for (const QRegularExpressionMatch &match : declaration.globalMatch(css)) {
        result += QStringView(css).mid(last, match.capturedStart(2) - last);
        result += mappedFamilies(match.captured(2), families);
        last = match.capturedEnd(2);
    }
    result += QStringView(css).mid(last);
    return result;
}

QXmlStreamAttributes mappedAttributes(const QXmlStreamAttributes &attributes,
                                      const QHash<QString, QString> &families)
{
    QXmlStreamAttributes result;
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        if (name == QLatin1String("font-family"))
            result.append(name.toString(), mappedFamilies(attribute.value().toString(), families));
        else if (name == QLatin1String("style"))
            result.append(name.toString(), mappedCss(attribute.value().toString(), families));
        else
            result.append(attribute);
    }
    return result;
}

// The first of a list of lengths ("12.5", "12px 14px", "1.2em"), in user units.
std::optional<double> firstLength(const QXmlStreamAttributes &attributes, QLatin1String name,
                                  double fontSize)
{
    if (!attributes.hasAttribute(name))
        return std::nullopt;
    static const QRegularExpression separator(QStringLiteral("[\\s,]+"));
    const QStringList values
        = attributes.value(name).toString().split(separator, Qt::SkipEmptyParts);
    if (values.isEmpty())
        return std::nullopt;
    QString value = values.constFirst();
    double unit = 1.0;
    if (value.endsWith(QLatin1String("px"))) {
        value.chop(2);
    } else if (value.endsWith(QLatin1String("em"))) {
        value.chop(2);
        unit = fontSize;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number * unit;
}

double fontSizeOf(const QXmlStreamAttributes &attributes, double inherited)
{
    const std::optional<double> size
        = firstLength(attributes, QLatin1String("font-size"), inherited);
    return size && *size > 0 ? *size : inherited;
}

// What a run's place comes from: the text or tspan that starts it gives it; the runs of its
// text then give it to each piece.
QXmlStreamAttributes withoutPlaces(const QXmlStreamAttributes &attributes)
{
    QXmlStreamAttributes result;
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        if (name != QLatin1String("x") && name != QLatin1String("y") && name != QLatin1String("dx")
            && name != QLatin1String("dy") && name != QLatin1String("rotate")
            && name != QLatin1String("textLength") && name != QLatin1String("lengthAdjust"))
            result.append(attribute);
    }
    return result;
}

// The element's start with the given attributes and the namespaces it declares: the
// renderer's reader takes an attribute of an undeclared prefix (xlink:href) for an error.
void writeStartElement(const QXmlStreamReader &reader, QXmlStreamWriter &writer,
                       const QXmlStreamAttributes &attributes, const QString &name = {})
{
    writer.writeStartElement(name.isEmpty() ? reader.qualifiedName().toString() : name);
    if (name.isEmpty()) {
        for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations()) {
            const QString attribute = declaration.prefix().isEmpty()
                ? QStringLiteral("xmlns")
                : QStringLiteral("xmlns:") + declaration.prefix().toString();
            if (!attributes.hasAttribute(attribute))
                writer.writeAttribute(attribute, declaration.namespaceUri().toString());
        }
    }
    writer.writeAttributes(attributes);
}

// A property of the innermost of the elements that gives it, as an attribute or in its style.
QString property(const std::vector<QXmlStreamAttributes> &elements, QLatin1String name)
{
    for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
        const QString style = element->value(QLatin1String("style")).toString();
        for (const QString &declaration : style.split(QLatin1Char(';'))) {
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon > 0 && declaration.left(colon).trimmed() == name)
                return declaration.mid(colon + 1).trimmed();
        }
        if (element->hasAttribute(name))
            return element->value(name).toString().trimmed();
    }
    return {};
}

// The font a run is drawn in, from the text element and the tspans around its first words.
SvgTextRun textRun(const QString &id, const QString &text, const QPointF &at,
                   const std::vector<QXmlStreamAttributes> &style)
{
    SvgTextRun run {id, text, at, QFont(), kSvgDefaultFontSize, 0};
    const QString families = property(style, QLatin1String("font-family"));
    if (!families.isEmpty()) {
        QStringList names;
        for (const QString &name : families.split(QLatin1Char(',')))
            names.append(unquoted(name));
        run.font.setFamilies(names);
    }
    QXmlStreamAttributes size;
    size.append(QStringLiteral("font-size"), property(style, QLatin1String("font-size")));
    run.size = fontSizeOf(size, kSvgDefaultFontSize);
    const QString weight = property(style, QLatin1String("font-weight"));
    bool numeric = false;
    const int value = weight.toInt(&numeric);
    if (numeric)
        run.font.setWeight(QFont::Weight(std::clamp(value, 1, 1000)));
    else if (weight == QLatin1String("bold") || weight == QLatin1String("bolder"))
        run.font.setWeight(QFont::Bold);
    const QString slant = property(style, QLatin1String("font-style"));
    run.font.setItalic(slant == QLatin1String("italic") || slant == QLatin1String("oblique"));
    const QString anchor = property(style, QLatin1String("text-anchor"));
    run.anchor = anchor == QLatin1String("middle") ? 0.5
        : anchor == QLatin1String("end")           ? 1.0
                                                   : 0.0;
    return run;
}

struct TextPiece
{
    QString text;
    // The tspans around the piece, outermost first.
    std::vector<QXmlStreamAttributes> spans;
};

struct TextRun
{
    double x = 0;
    double y = 0;
    std::vector<TextPiece> pieces;
};

bool isBlank(const TextRun &run)
{
    for (const TextPiece &piece : run.pieces) {
        if (!piece.text.trimmed().isEmpty())
            return false;
    }
    return true;
}

// The runs of a text element whose start the reader is on, read through its end: a run begins
// where a span gives a place of its own.
std::vector<TextRun> readTextRuns(QXmlStreamReader &reader, const QHash<QString, QString> &families,
                                  const QXmlStreamAttributes &textAttributes)
{
    const double textFontSize = fontSizeOf(textAttributes, kSvgDefaultFontSize);
    std::vector<TextRun> runs(1);
    runs.back().x = firstLength(textAttributes, QLatin1String("x"), textFontSize).value_or(0)
        + firstLength(textAttributes, QLatin1String("dx"), textFontSize).value_or(0);
    runs.back().y = firstLength(textAttributes, QLatin1String("y"), textFontSize).value_or(0)
        + firstLength(textAttributes, QLatin1String("dy"), textFontSize).value_or(0);
    struct Open
    {
        QXmlStreamAttributes attributes;
        double fontSize;
    };
    std::vector<Open> open;
    int skipped = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            // Words about the text, not of it.
            if (skipped > 0 || name == QLatin1String("title") || name == QLatin1String("desc")
                || name == QLatin1String("metadata")) {
                ++skipped;
                continue;
            }
            const QXmlStreamAttributes attributes = mappedAttributes(reader.attributes(), families);
            const double fontSize
                = fontSizeOf(attributes, open.empty() ? textFontSize : open.back().fontSize);
            const std::optional<double> x = firstLength(attributes, QLatin1String("x"), fontSize);
            const std::optional<double> y = firstLength(attributes, QLatin1String("y"), fontSize);
            if (x || y) {
                // A place given for one coordinate keeps the other where the last run began,
                // which is where a line of the same column or the same line goes on.
                TextRun run;
                run.x = x.value_or(runs.back().x)
                    + firstLength(attributes, QLatin1String("dx"), fontSize).value_or(0);
                run.y = y.value_or(runs.back().y)
                    + firstLength(attributes, QLatin1String("dy"), fontSize).value_or(0);
                runs.push_back(std::move(run));
            }
            open.push_back({withoutPlaces(attributes), fontSize});
        } else if (reader.isEndElement()) {
            if (skipped > 0) {
                --skipped;
                continue;
            }
            if (open.empty())
                break;
            open.pop_back();
        } else if (reader.isCharacters() && skipped == 0) {
            TextPiece piece {reader.text().toString(), {}};
            for (const Open &span : open)
                piece.spans.push_back(span.attributes);
            runs.back().pieces.push_back(std::move(piece));
        }
    }
    return runs;
}

// Reads a text element whose start the reader is on, through its end, and writes each of its
// runs as a text element.
void writeTextRuns(QXmlStreamReader &reader, QXmlStreamWriter &writer,
                   const QHash<QString, QString> &families, std::vector<SvgTextRun> &placed)
{
    const QString textName = reader.qualifiedName().toString();
    const qsizetype colon = textName.indexOf(QLatin1Char(':'));
    const QString spanName = textName.left(colon + 1) + QStringLiteral("tspan");
    const QXmlStreamAttributes textAttributes = mappedAttributes(reader.attributes(), families);
    const std::vector<TextRun> runs = readTextRuns(reader, families, textAttributes);
    QXmlStreamAttributes common;
    QString transform;
    for (const QXmlStreamAttribute &attribute : withoutPlaces(textAttributes)) {
        if (attribute.qualifiedName() == QLatin1String("transform"))
            transform = attribute.value().toString();
        else if (attribute.qualifiedName() != QLatin1String("id"))
            common.append(attribute);
    }
    for (const TextRun &run : runs) {
        if (isBlank(run))
            continue;
        // The text's own transform goes to a group around it: the renderer gives the
        // transform of an element's parents, which is where the run's text layer is drawn.
        if (!transform.isEmpty()) {
            writer.writeStartElement(textName.left(colon + 1) + QStringLiteral("g"));
            writer.writeAttribute(QStringLiteral("transform"), transform);
        }
        const QString id = QStringLiteral("qz-text-%1").arg(placed.size() + 1);
        writeStartElement(reader, writer, common, textName);
        writer.writeAttribute(QStringLiteral("id"), id);
        writer.writeAttribute(QStringLiteral("x"), QString::number(run.x, 'g', 10));
        writer.writeAttribute(QStringLiteral("y"), QString::number(run.y, 'g', 10));
        QString text;
        std::vector<QXmlStreamAttributes> style {textAttributes};
        for (const TextPiece &piece : run.pieces) {
            for (const QXmlStreamAttributes &span : piece.spans) {
                writer.writeStartElement(spanName);
                writer.writeAttributes(span);
            }
            writer.writeCharacters(piece.text);
            for (std::size_t i = 0; i < piece.spans.size(); ++i)
                writer.writeEndElement();
            if (style.size() == 1 && !piece.text.trimmed().isEmpty())
                style.insert(style.end(), piece.spans.begin(), piece.spans.end());
            text += piece.text;
        }
        writer.writeEndElement();
        if (!transform.isEmpty())
            writer.writeEndElement();
        placed.push_back(textRun(id, text.simplified(), QPointF(run.x, run.y), style));
    }
}

} // namespace

PlacedSvg placeSvgText(const QByteArray &svg, const QHash<QString, QString> &aliases)
{
    PlacedSvg placed;
    // A style sheet names a family with or without quotation marks, and a drawing may name it
    // the other way.
    QHash<QString, QString> families;
    for (auto it = aliases.constBegin(); it != aliases.constEnd(); ++it)
        families.insert(unquoted(it.key()), it.value());
    QByteArray output;
    QBuffer buffer(&output);
    if (!buffer.open(QIODevice::WriteOnly))
        return {svg, {}};
    QXmlStreamWriter writer(&buffer);
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(false);
    int inStyle = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (reader.isStartElement() && reader.name() == QLatin1String("text")) {
            writeTextRuns(reader, writer, families, placed.runs);
            continue;
        }
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("style"))
                ++inStyle;
            writeStartElement(reader, writer, mappedAttributes(reader.attributes(), families));
            continue;
        }
        if (reader.isEndElement() && reader.name() == QLatin1String("style"))
            --inStyle;
        if (reader.isCharacters() && inStyle > 0) {
            const QString css = mappedCss(reader.text().toString(), families);
            if (reader.isCDATA())
                writer.writeCDATA(css);
            else
                writer.writeCharacters(css);
            continue;
        }
        writer.writeCurrentToken(reader);
    }
    // What the reader could not read stays as the drawing had it: the renderer reads as much of
    // it as it can, as it did before.
    if (reader.hasError())
        return {svg, {}};
    placed.svg = output;
    return placed;
}

} // namespace epub

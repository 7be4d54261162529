#include "handwritingconversion/textformatter.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace {

// Both are matched from several threads at once, never changed after they are built.
const QRegularExpression &bulletPattern()
{
    static const QRegularExpression pattern(
        QString::fromUtf8("^(\\*\\s|•\\s|°\\s|◦\\s|→\\s|-\\s)"));
    return pattern;
}

const QRegularExpression &checkboxPattern()
{
    static const QRegularExpression pattern(
        QString::fromUtf8("^(0\\s|o\\s|O\\s|✓\\s|☐\\s|☑\\s|☒\\s)"));
    return pattern;
}

QRectF firstBox(const RecognizedLine &line)
{
    return line.constFirst().boundingBox;
}

// The box that a line ends with: the last word's, unless that one is empty (a space word
// has none), then the word's before it, whatever that is.
std::optional<QRectF> lastBox(const RecognizedLine &line)
{
    const QRectF last = line.constLast().boundingBox;
    if (!last.isEmpty())
        return last;
    if (line.size() == 1)
        return std::nullopt;
    return line.at(line.size() - 2).boundingBox;
}

RecognizedWord spaceWord()
{
    return RecognizedWord {QRectF(), QStringLiteral(" "), false};
}

bool endsWithSpace(const RecognizedLine &line)
{
    return line.constLast().label == QLatin1String(" ");
}

QString withoutLeadingMatch(QString text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (match.hasMatch())
        text.remove(0, match.capturedLength());
    return text;
}

// A word's box reaches as far as its letters do: a word of short letters alone, written one
// under another at a hand's pitch, left more room to the next than one with tall letters and
// a tail, so one column of such words parted into paragraphs where the next stayed one. Each
// box is read as at least the hand's line height, grown about its middle, before the gap and
// the tolerance are measured; boxes as tall as that, as print gives them, are read as they
// are, and a taller word keeps its own box.
QRectF asTallAsTheHand(const QRectF &box, double handHeight)
{
    if (box.height() >= handHeight)
        return box;
    const double grow = (handHeight - box.height()) / 2;
    return box.adjusted(0, -grow, 0, grow);
}

double handAverageHeight(const RecognizedLine &line, double handHeight)
{
    double sum = 0;
    int words = 0;
    for (const RecognizedWord &word : line) {
        if (word.boundingBox.isEmpty())
            continue;
        sum += std::max(word.boundingBox.height(), handHeight);
        ++words;
    }
    return words > 0 ? sum / words : 0;
}

bool isParagraphBreak(const QList<RecognizedLine> &block, const RecognizedLine &line,
                      double handHeight)
{
    if (block.isEmpty())
        return false;
    double mean = 0;
    for (const RecognizedLine &previous : block)
        mean += handAverageHeight(previous, handHeight);
    mean /= block.size();
    double gaps = 0;
    int pairs = 0;
    for (const RecognizedWord &below : line) {
        if (below.boundingBox.isEmpty())
            continue;
        for (const RecognizedWord &above : block.constLast()) {
            if (above.boundingBox.isEmpty())
                continue;
            const QRectF w = asTallAsTheHand(below.boundingBox, handHeight);
            const QRectF v = asTallAsTheHand(above.boundingBox, handHeight);
            if (w.left() <= v.right() + mean && w.right() >= v.left() - mean) {
                gaps += w.top() - v.bottom();
                ++pairs;
            }
        }
    }
    return pairs > 0 && gaps / pairs > mean;
}

bool isIndented(const QList<RecognizedLine> &block, const RecognizedLine &line)
{
    if (block.isEmpty())
        return false;
    double width = 0;
    QRectF firstWords;
    for (const RecognizedLine &previous : block) {
        QRectF united;
        for (const RecognizedWord &word : previous)
            united |= word.boundingBox;
        width += united.width();
        firstWords |= firstBox(previous);
    }
    width /= block.size();
    return (firstBox(line).left() - firstWords.left()) / width > 0.12;
}

// A line that ends a result's element ends on its last word: the cloud gives no separator
// there, as it does where it breaks a line inside an element (that word's reflow label, a
// space, or nothing where a word is split). Two such lines in one paragraph came out as one
// word ("severSilver"); a space stands between them.
bool endsOnAWord(const RecognizedLine &line)
{
    return !line.isEmpty() && !line.constLast().label.isEmpty()
        && !line.constLast().label.back().isSpace();
}

QString blockText(const QList<RecognizedLine> &lines)
{
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString next = TextFormatter::lineText(lines.at(i));
        if (i > 0 && endsOnAWord(lines.at(i - 1)) && !next.isEmpty() && !next.front().isSpace())
            text += QLatin1Char(' ');
        text += next;
    }
    return text + QLatin1Char('\n');
}

} // namespace

class TextFormatter::Paragraph : public TextFormatter::IStyle
{
public:
    explicit Paragraph(double handHeight) : IStyle(handHeight) { }
    QString text() const override { return blockText(m_lines); }
    scene::ParagraphStyle paragraphStyle() const override
    {
        return scene::ParagraphStyle(scene::ParagraphStyle::Type::Paragraph);
    }
    bool matches(const RecognizedLine &) const override { return true; }
    bool continues(const RecognizedLine &line) const override
    {
        return !(isParagraphBreak(m_lines, line, m_handHeight) || isIndented(m_lines, line)
                 || isBulletLine(line) || isCheckboxLine(line));
    }
};

// A bullet or checkbox item: starts at a line with its marker, which its text drops, and ends
// at a break, an indentation or the next list line of either kind.
class TextFormatter::ListItem : public TextFormatter::IStyle
{
public:
    ListItem(const QRegularExpression &pattern, scene::ParagraphStyle::Type type, double handHeight)
        : IStyle(handHeight), m_pattern(pattern), m_type(type)
    { }

    QString text() const override { return withoutLeadingMatch(blockText(m_lines), m_pattern); }
    scene::ParagraphStyle paragraphStyle() const override { return scene::ParagraphStyle(m_type); }
    bool matches(const RecognizedLine &line) const override
    {
        return m_pattern.match(TextFormatter::lineText(line)).hasMatch();
    }
    bool continues(const RecognizedLine &line) const override
    {
        return !(isParagraphBreak(m_lines, line, m_handHeight) || isIndented(m_lines, line)
                 || TextFormatter::isBulletLine(line) || TextFormatter::isCheckboxLine(line));
    }

private:
    const QRegularExpression &m_pattern;
    scene::ParagraphStyle::Type m_type;
};

class TextFormatter::Bullet : public ListItem
{
public:
    explicit Bullet(double handHeight)
        : ListItem(bulletPattern(), scene::ParagraphStyle::Type::Bulletpoint, handHeight)
    { }
};

class TextFormatter::Checkbox : public ListItem
{
public:
    explicit Checkbox(double handHeight)
        : ListItem(checkboxPattern(), scene::ParagraphStyle::Type::CheckboxUnchecked, handHeight)
    { }
};

class TextFormatter::Heading : public TextFormatter::IStyle
{
public:
    explicit Heading(const TextFormatter *formatter)
        : IStyle(formatter->m_handHeight), m_formatter(formatter)
    { }

    QString text() const override
    {
        return withoutLeadingMatch(blockText(m_lines), bulletPattern());
    }
    scene::ParagraphStyle paragraphStyle() const override
    {
        return scene::ParagraphStyle(scene::ParagraphStyle::Type::Subheading);
    }
    // Written larger, by its words and by the line they make: a word's box reaches as far
    // as its letters do, and a line of one word with tall letters and a tail ("simple"),
    // which the reader may give as a block of its own, stands higher than the mean of the
    // words of a line of short ones, though it is written no larger.
    bool matches(const RecognizedLine &line) const override
    {
        return averageHeight(line)
            > m_formatter->meanHeight() + 1.9 * m_formatter->heightDeviation()
            && lineHeight(line)
            > m_formatter->m_meanLineHeight + 1.9 * m_formatter->m_lineHeightDeviation;
    }
    // A list line ends a heading only when it is heading-sized itself: a normal-sized line
    // with a marker right under a heading joins it.
    bool continues(const RecognizedLine &line) const override
    {
        return !(isParagraphBreak(m_lines, line, m_handHeight) || isIndented(m_lines, line)
                 || ((isBulletLine(line) || isCheckboxLine(line)) && matches(line)));
    }

private:
    const TextFormatter *m_formatter;
};

TextFormatter::TextFormatter(QList<RecognizedLine> lines)
{
    computeStatistics(lines);
    orderWords(lines);
    if (lines.size() >= 2) {
        joinFragments(lines, m_meanHeight);
        orderColumns(lines, m_meanHeight);
    }
    group(lines);
}

TextFormatter::~TextFormatter() = default;

// Of the written words alone: the separators between them have no box, and counted as words
// of no height they made a line of one word look taller than a line of many, so the last
// word of a block stood apart as a heading.
float TextFormatter::averageHeight(const RecognizedLine &line)
{
    float sum = 0;
    int words = 0;
    for (const RecognizedWord &word : line) {
        if (word.boundingBox.isEmpty())
            continue;
        sum += float(word.boundingBox.height());
        ++words;
    }
    return words > 0 ? sum / float(words) : 0;
}

float TextFormatter::lineHeight(const RecognizedLine &line)
{
    QRectF united;
    for (const RecognizedWord &word : line) {
        if (!word.boundingBox.isEmpty())
            united |= word.boundingBox;
    }
    return float(united.height());
}

QString TextFormatter::lineText(const RecognizedLine &line)
{
    QString text;
    for (const RecognizedWord &word : line)
        text += word.label;
    return text;
}

bool TextFormatter::isBulletLine(const RecognizedLine &line)
{
    return bulletPattern().match(lineText(line)).hasMatch();
}

bool TextFormatter::isCheckboxLine(const RecognizedLine &line)
{
    return checkboxPattern().match(lineText(line)).hasMatch();
}

void TextFormatter::computeStatistics(const QList<RecognizedLine> &lines)
{
    if (lines.isEmpty())
        return;
    // The mean and the deviation of a measure of the lines.
    const auto statistics = [&](float (*measure)(const RecognizedLine &)) {
        const float count = float(lines.size());
        float mean = 0;
        for (const RecognizedLine &line : lines)
            mean += measure(line) / count;
        float squares = 0;
        for (const RecognizedLine &line : lines) {
            const float difference = measure(line) - mean;
            squares += difference * difference / count;
        }
        return std::pair<double, double>(mean, std::sqrt(squares));
    };
    std::tie(m_meanHeight, m_heightDeviation) = statistics(&TextFormatter::averageHeight);
    std::tie(m_meanLineHeight, m_lineHeightDeviation) = statistics(&TextFormatter::lineHeight);
    // The middle line's height, not the mean: a title written large would make the body's
    // lines, measured by it, stand so close that no gap between them parts a paragraph.
    std::vector<float> heights;
    for (const RecognizedLine &line : lines) {
        if (const float height = lineHeight(line); height > 0)
            heights.push_back(height);
    }
    if (!heights.empty()) {
        const auto middle = heights.begin() + std::ptrdiff_t(heights.size() / 2);
        std::nth_element(heights.begin(), middle, heights.end());
        m_handHeight = *middle;
    }
}

void TextFormatter::joinFragments(QList<RecognizedLine> &lines, double tolerance)
{
    qsizetype i = 0;
    while (i < lines.size()) {
        const QRectF start = firstBox(lines.at(i));
        // A line further down the list whose end stands just left of this line's start.
        qsizetype left = -1;
        double leftGap = 0;
        for (qsizetype k = i + 1; k < lines.size(); ++k) {
            const std::optional<QRectF> end = lastBox(lines.at(k));
            if (!end)
                continue;
            const double gap = start.left() - end->right();
            if (gap >= 0 && gap < tolerance && start.top() < end->bottom()
                && start.bottom() > end->top() && (left < 0 || gap < leftGap)) {
                left = k;
                leftGap = gap;
            }
        }
        if (left >= 0) {
            RecognizedLine joined = lines.takeAt(left);
            if (!endsWithSpace(joined))
                joined.append(spaceWord());
            joined.append(lines.at(i));
            lines[i] = std::move(joined);
            continue;
        }
        const std::optional<QRectF> end = lastBox(lines.at(i));
        qsizetype right = -1;
        double rightGap = 0;
        if (end) {
            for (qsizetype k = i + 1; k < lines.size(); ++k) {
                const QRectF next = firstBox(lines.at(k));
                const double gap = next.left() - end->right();
                if (gap >= 0 && gap < tolerance && end->top() < next.bottom()
                    && end->bottom() > next.top() && (right < 0 || gap < rightGap)) {
                    right = k;
                    rightGap = gap;
                }
            }
        }
        if (right >= 0) {
            const RecognizedLine fragment = lines.takeAt(right);
            if (!endsWithSpace(lines.at(i)))
                lines[i].append(spaceWord());
            lines[i].append(fragment);
            continue;
        }
        ++i;
    }
}

void TextFormatter::orderWords(QList<RecognizedLine> &lines)
{
    for (RecognizedLine &line : lines) {
        // A line read right to left is in its order already when its boxes run leftwards.
        if (lineText(line).isRightToLeft())
            continue;
        // The boxed words trade places; the separators between them stay where they are.
        QList<qsizetype> slots;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (!line.at(i).boundingBox.isNull())
                slots.append(i);
        }
        QList<RecognizedWord> boxed;
        for (const qsizetype slot : slots)
            boxed.append(line.at(slot));
        std::stable_sort(boxed.begin(), boxed.end(), [](const auto &a, const auto &b) {
            return a.boundingBox.left() < b.boundingBox.left();
        });
        for (qsizetype k = 0; k < slots.size(); ++k) {
            RecognizedWord &word = line[slots.at(k)];
            word.boundingBox = boxed.at(k).boundingBox;
            word.label = boxed.at(k).label;
        }
    }
}

void TextFormatter::orderColumns(QList<RecognizedLine> &lines, double tolerance)
{
    // The service's elements come sorted by their tops, so the right column of a page comes
    // first wherever it starts a little higher, and a line of one column may sit between
    // lines of the other. A column is a run of lines whose spans overlap, or stand closer
    // than the tolerance; the columns are read from the left, each from the top. A line
    // without a box keeps to the line before it.
    struct Unit
    {
        QRectF span;
        QList<RecognizedLine> lines;
    };
    std::vector<Unit> units;
    for (RecognizedLine &line : lines) {
        QRectF span;
        for (const RecognizedWord &word : line)
            span |= word.boundingBox;
        if (span.isNull() && !units.empty()) {
            units.back().lines.append(std::move(line));
            continue;
        }
        units.push_back(Unit {span, {std::move(line)}});
    }
    std::stable_sort(units.begin(), units.end(),
                     [](const Unit &a, const Unit &b) { return a.span.left() < b.span.left(); });
    auto columnStart = units.begin();
    double columnRight = 0;
    const auto byTop = [](const Unit &a, const Unit &b) { return a.span.top() < b.span.top(); };
    for (auto unit = units.begin(); unit != units.end(); ++unit) {
        if (unit != columnStart && unit->span.left() > columnRight + tolerance) {
            std::stable_sort(columnStart, unit, byTop);
            columnStart = unit;
        }
        columnRight
            = unit == columnStart ? unit->span.right() : std::max(columnRight, unit->span.right());
    }
    std::stable_sort(columnStart, units.end(), byTop);
    lines.clear();
    for (Unit &unit : units)
        lines.append(std::move(unit.lines));
}

void TextFormatter::group(const QList<RecognizedLine> &lines)
{
    std::unique_ptr<IStyle> current;
    for (const RecognizedLine &line : lines) {
        if (current && current->continues(line)) {
            current->appendLine(line);
            continue;
        }
        if (current)
            m_styles.push_back(std::move(current));
        std::unique_ptr<IStyle> candidates[]
            = {std::make_unique<Bullet>(m_handHeight), std::make_unique<Checkbox>(m_handHeight),
               std::make_unique<Heading>(this)};
        for (std::unique_ptr<IStyle> &candidate : candidates) {
            if (candidate->matches(line)) {
                current = std::move(candidate);
                break;
            }
        }
        if (!current)
            current = std::make_unique<Paragraph>(m_handHeight);
        current->appendLine(line);
    }
    if (current)
        m_styles.push_back(std::move(current));
}

#pragma once

// Turns recognised lines into typed blocks: paragraphs, bullet items, checkbox items and
// headings. The reading order is repaired first (the words of a line come in their place
// from the left, fragments of one visual line are joined, the columns come from the left and
// the lines of each from the top), then the lines are grouped in one walk.
// Keeps no state between uses; any thread.

#include "handwritingconversion/recognizedtext.h"

#include "scene/text/paragraphstyle.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TextFormatter
{
public:
    class IStyle
    {
    public:
        // The height of the hand's lines, from the tops of tall letters to the bottoms of
        // tails, that a block measures its gaps by.
        explicit IStyle(double handHeight) : m_handHeight(handHeight) { }
        virtual ~IStyle() = default;
        virtual QString text() const = 0;
        virtual scene::ParagraphStyle paragraphStyle() const = 0;
        // Whether a block of this style may start with the line.
        virtual bool matches(const RecognizedLine &line) const = 0;
        // Whether the line belongs to this block rather than ending it.
        virtual bool continues(const RecognizedLine &line) const = 0;
        void appendLine(const RecognizedLine &line) { m_lines.append(line); }
        const QList<RecognizedLine> &lines() const { return m_lines; }

    protected:
        QList<RecognizedLine> m_lines;
        double m_handHeight;
    };
    class Paragraph;
    // What Bullet and Checkbox share.
    class ListItem;
    class Bullet;
    class Checkbox;
    class Heading;

    explicit TextFormatter(QList<RecognizedLine> lines);
    ~TextFormatter();
    TextFormatter(const TextFormatter &) = delete;
    TextFormatter &operator=(const TextFormatter &) = delete;

    const std::vector<std::unique_ptr<IStyle>> &styles() const { return m_styles; }
    double meanHeight() const { return m_meanHeight; }
    double heightDeviation() const { return m_heightDeviation; }

    // The measures the blocks decide by.
    static float averageHeight(const RecognizedLine &line);
    // From the top of the line's highest word to the bottom of its lowest.
    static float lineHeight(const RecognizedLine &line);
    static QString lineText(const RecognizedLine &line);
    static bool isBulletLine(const RecognizedLine &line);
    static bool isCheckboxLine(const RecognizedLine &line);

private:
    void computeStatistics(const QList<RecognizedLine> &lines);
    static void joinFragments(QList<RecognizedLine> &lines, double tolerance);
    static void orderWords(QList<RecognizedLine> &lines);
    static void orderColumns(QList<RecognizedLine> &lines, double tolerance);
    void group(const QList<RecognizedLine> &lines);

    std::vector<std::unique_ptr<IStyle>> m_styles;
    double m_meanHeight = 0;
    double m_heightDeviation = 0;
    double m_meanLineHeight = 0;
    double m_lineHeightDeviation = 0;
    // What a line of the hand measures from its tall letters to its tails: the blocks'
    // gaps are read as between lines of that height at least.
    double m_handHeight = 0;
};

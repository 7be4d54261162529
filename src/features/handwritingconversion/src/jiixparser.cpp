/*
 * Turns the JIIX replies of finished tasks into lines of words grouped by page, and writes them
 * into a scene as formatted paragraphs. The constructor reads the results at once, in the order
 * the tasks are given, so several ranges of one page follow each other in that order. From then on
 * the parser works from its own lines and no longer needs the tasks.
 */
#include "handwritingconversion/jiixparser.h"

#include "handwritingconversion/recognitiontask.h"
#include "handwritingconversion/textformatter.h"
#include "hwc-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

// Millimetres per page unit at 228 dots per inch, as the service's single-precision
// constant: boxes come back in the coordinates of the strokes that were sent.
constexpr float kMillimetresPerUnit = 0.111404f;

// A width of 11.1404 mm becomes 100 page units. Missing members read as 0, so an absent box
// becomes an empty rectangle at the origin.
QRectF boxInUnits(const QJsonObject &box)
{
    const double scale = double(kMillimetresPerUnit);
    return QRectF(box.value(QLatin1String("x")).toDouble() / scale,
                  box.value(QLatin1String("y")).toDouble() / scale,
                  box.value(QLatin1String("width")).toDouble() / scale,
                  box.value(QLatin1String("height")).toDouble() / scale);
}

struct JiixTextElement
{
    QRectF boundingBox;
    QList<RecognizedWord> words;
};

// A word labelled with a line break closes the line and carries its reflow label as text, which is
// empty if the reply has none. The words "a", line break, "b" therefore make two lines, the first
// ending in the break's reflow label.
JiixTextElement readTextElement(const QJsonObject &element)
{
    JiixTextElement text;
    text.boundingBox = boxInUnits(element.value(QLatin1String("bounding-box")).toObject());
    for (const QJsonValue &entry : element.value(QLatin1String("words")).toArray()) {
        RecognizedWord word;
        const QJsonObject object = entry.toObject();
        const QString label = object.value(QLatin1String("label")).toString();
        if (label == QLatin1String("\n")) {
            word.label = object.value(QLatin1String("reflow-label")).toString();
            word.endsLine = true;
        } else {
            word.label = label;
        }
        if (object.contains(QLatin1String("bounding-box")))
            word.boundingBox = boxInUnits(object.value(QLatin1String("bounding-box")).toObject());
        text.words.append(word);
    }
    // Closing the last word keeps text elements apart: the next element starts on a new line even
    // without a break in the reply.
    if (!text.words.isEmpty())
        text.words.last().endsLine = true;
    return text;
}

} // namespace

JiixParser::JiixParser(const std::vector<std::unique_ptr<RecognitionTask>> &completedTasks)
{
    for (const std::unique_ptr<RecognitionTask> &task : completedTasks)
        addResult(task->pageIndex(), task->result());
}

// Appends to whatever the page already holds, so tasks of one page must arrive from top to bottom.
// A result that is not a JSON object has no elements and adds no lines.
void JiixParser::addResult(int pageIndex, const QJsonDocument &result)
{
    std::vector<JiixTextElement> elements;
    for (const QJsonValue &value : result.object().value(QLatin1String("elements")).toArray()) {
        const QJsonObject element = value.toObject();
        if (element.value(QLatin1String("type")).toString() == QLatin1String("Text"))
            elements.push_back(readTextElement(element));
    }
    // The order of elements in the reply is not relied on; they are read by their top edge within
    // this one result.
    std::sort(elements.begin(), elements.end(), [](const auto &a, const auto &b) {
        return a.boundingBox.top() < b.boundingBox.top();
    });
    // This creates the page's entry even when no text follows, which is why applyTextToScene has
    // to pass over pages without lines.
    QList<RecognizedLine> &lines = m_pages[pageIndex];
    for (const JiixTextElement &element : elements) {
        RecognizedLine current;
        for (const RecognizedWord &word : element.words) {
            current.append(word);
            if (word.endsLine) {
                lines.append(current);
                current.clear();
            }
        }
        if (!current.isEmpty())
            lines.append(current);
    }
}

QList<RecognizedLine> JiixParser::allLines() const
{
    QList<RecognizedLine> lines;
    for (const auto &[page, pageLines] : m_pages)
        lines.append(pageLines);
    return lines;
}

// The scene needs its root text beforehand; without one nothing is written. Each page gets a
// formatter of its own, so its lines are formatted apart from those of other pages.
void JiixParser::applyTextToScene(Scene *scene) const
{
    const std::shared_ptr<SceneTextItem> &root = scene->rootText();
    if (!root) {
        LOG_WARNING(lcJiixParser, "No root document available");
        return;
    }
    SceneActionStack &stack = *scene->actionStack();
    for (const auto &[page, lines] : m_pages) {
        if (lines.isEmpty())
            continue;
        const TextFormatter formatter(lines);
        for (const auto &style : formatter.styles()) {
            // Taken before the insertion, this is both the end of the old text and the start of
            // the new paragraph, so the format action reaches the paragraph just added.
            const int position = root->length();
            stack.push(makeInsertAction(*root, position, style->text()));
            stack.push(makeParagraphFormatAction(*root, position, style->paragraphStyle(), 0,
                                                 SceneTextItem::IndentHandling::IndentFromTabs));
        }
    }
    // The conversion is one change of the page, not a run of typing to undo step by step.
    stack.clear();
}

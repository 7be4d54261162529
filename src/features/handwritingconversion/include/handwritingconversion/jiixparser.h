#pragma once

// Reads the recognition service's JIIX replies into recognised lines per page, and writes a
// page's worth of them into a scene's text. A value: built from the finished tasks when the
// text is needed, copied or moved to the worker thread, dropped.

#include "handwritingconversion/recognizedtext.h"

#include <QJsonDocument>
#include <QList>

#include <map>
#include <memory>
#include <vector>

class RecognitionTask;
class Scene;

class JiixParser
{
public:
    JiixParser() = default;
    explicit JiixParser(const std::vector<std::unique_ptr<RecognitionTask>> &completedTasks);

    // Appends the lines of one reply to the page's; a page that got a reply has an entry
    // even when nothing was read on it.
    void addResult(int pageIndex, const QJsonDocument &result);
    // Every page's lines, pages in ascending order.
    QList<RecognizedLine> allLines() const;
    const std::map<int, QList<RecognizedLine>> &pages() const { return m_pages; }
    // Appends each page's formatted paragraphs to the scene's root text and clears its undo
    // stack. Worker thread, page locked.
    void applyTextToScene(Scene *scene) const;

    friend bool operator==(const JiixParser &, const JiixParser &) = default;

private:
    std::map<int, QList<RecognizedLine>> m_pages;
};

// What a job's recognised text becomes: plain text for the job's own test of an empty
// result, formatted paragraphs on a new page, or clipboard paragraphs.

#include "handwritingconversion/jiixparser.h"
#include "handwritingconversion/recognitionjob.h"
#include "handwritingconversion/recognitionqueue.h"
#include "handwritingconversion/textformatter.h"
#include "hwc-log.h"

#include "entry/document.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"
#include "shared/log.h"
#include "worker/documentworker.h"

// Parses the completed tasks afresh on each call and returns a value of its own, which can be used
// apart from the queue.
JiixParser RecognitionJob::results() const
{
    return JiixParser(m_queue->completedTasks());
}

// Empty when no completed task gave any line text, which onQueueFinished reports as an error.
QString RecognitionJob::plainText() const
{
    QString text;
    for (const RecognizedLine &line : results().allLines())
        text += TextFormatter::lineText(line);
    return text;
}

// Returning true means that the writing was requested, not that the text is already on the page.
bool RecognitionJob::applyFormattedText(DocumentWorker *worker)
{
    if (!worker || m_pages.isEmpty()) {
        LOG_WARNING(lcRecognizerJob, "applyFormattedText without a worker or pages");
        return false;
    }
    const int page = newPage();
    const QString id = worker->pageIdAt(page);
    LOG_DEBUG(lcRecognizerJob, "applyFormattedText on page {} with id {}", page, id);
    // The interface adds the page first; a call before that has nowhere to write.
    if (id.isEmpty()) {
        LOG_WARNING(lcRecognizerJob, "applyFormattedText: no page at {}", page);
        return false;
    }
    // The callback takes the parsed results and the page number by value and nothing of the job,
    // so the job may be gone when it runs.
    worker->requestThreadSceneCallback(id, [results = results(), page](Scene *scene) {
        if (scene->rootText())
            LOG_WARNING(lcRecognizerJob, "page {} already has a root document!", page);
        else
            scene->createRootDocument();
        // Focus needs the id of the root text, so it comes after the root has been created and
        // before the text goes in.
        scene->participant()->focus(scene->rootText()->id, 0);
        results.applyTextToScene(scene);
        return true;
    });
    worker->requestStoreThumbnail(page);
    return true;
}

// A selection job has no document and returns false here. The local worker pointer keeps the
// worker alive during the call.
bool RecognitionJob::applyFormattedTextToDocument()
{
    const std::shared_ptr<Document> document = m_document.lock();
    if (!document)
        return false;
    const auto worker = std::dynamic_pointer_cast<DocumentWorker>(
        document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded));
    return applyFormattedText(worker.get());
}

// Unlike the page version, this formats the lines of all pages together in one formatter. No lines
// give an empty clipboard.
SceneClipboardText RecognitionJob::formattedTextToClipboardText() const
{
    const QList<RecognizedLine> lines = results().allLines();
    SceneClipboardText clipboard;
    if (lines.isEmpty())
        return clipboard;
    const TextFormatter formatter(lines);
    for (const auto &style : formatter.styles()) {
        scene::TextContainer::StyledParagraph paragraph;
        paragraph.style = style->paragraphStyle();
        paragraph.start = -1;
        paragraph.length = 0;
        QString text = style->text();
        // Each style becomes a paragraph entry of its own, so the line break is not needed inside
        // the run.
        text.remove(QLatin1Char('\n'));
        paragraph.runs.emplace_back(scene::TextContainer::StyledText {text, {}});
        clipboard.container.paragraphs.push_back(std::move(paragraph));
    }
    return clipboard;
}

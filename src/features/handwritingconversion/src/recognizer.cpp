/*
 * Owns up to two conversions, one for a document and one for a selection, which run independently.
 * Starting either kind replaces the job of that kind, aborting drops it, and both then announce
 * the change. Results and errors are read from the job itself.
 */
#include "handwritingconversion/recognizer.h"

#include "handwritingconversion/recognitionjob.h"
#include "hwc-log.h"

#include "entry/document.h"
#include "http/client.h"
#include "http/manager.h"
#include "library/library.h"
#include "scene/items/sceneitem.h"
#include "shared/log.h"

namespace hwc {

// Either job holds off slumber while it is processing; a missing or ended one does not.
bool SlumberInhibit::canSlumber() const
{
    for (const RecognitionJob *job :
         {m_recognizer->recognitionJob(), m_recognizer->selectionToolJob()}) {
        if (job && job->status() == RecognitionJob::Status::Processing)
            return false;
    }
    return true;
}

} // namespace hwc

Recognizer::Recognizer(pefm::libs::library::Library *library, http::Manager *manager)
    : m_library(library),
      m_manager(manager),
      m_slumberInhibit(std::make_unique<hwc::SlumberInhibit>(this))
{ }

Recognizer::~Recognizer()
{
    m_selectionToolJob.reset();
    m_recognitionJob.reset();
    // The inhibitor looks at both jobs through the recognizer, so it goes last.
    m_slumberInhibit.reset();
}

// An id that gives no document leaves a running job untouched and emits nothing.
void Recognizer::startRecognitionJob(entry::Id id, QList<int> pages, QString language)
{
    auto document = std::dynamic_pointer_cast<Document>(m_library->entry(id));
    if (!document) {
        LOG_WARNING(lcRecognizer, "Trying to convert something that isn't a document");
        return;
    }
    auto job = std::make_unique<RecognitionJob>(document, pages, language,
                                                m_manager->createClient(QZ_HTTP_CALLER), [] {});
    // The new job is in place before the old one goes.
    std::swap(job, m_recognitionJob);
    job.reset();
    Q_EMIT recognitionJobChanged();
}

void Recognizer::abortRecognitionJob()
{
    if (!m_recognitionJob)
        return;
    // Moving the job out first means the accessor already gives no job while the old one is being
    // destroyed.
    std::unique_ptr<RecognitionJob> job = std::move(m_recognitionJob);
    job.reset();
    Q_EMIT recognitionJobChanged();
}

void Recognizer::startSelectionToolJob(QList<std::shared_ptr<SceneItem>> items, QString language)
{
    auto job = std::make_unique<RecognitionJob>(items, language,
                                                m_manager->createClient(QZ_HTTP_CALLER));
    std::swap(job, m_selectionToolJob);
    job.reset();
    Q_EMIT selectionToolJobChanged();
}

void Recognizer::abortSelectionToolJob()
{
    if (!m_selectionToolJob)
        return;
    std::unique_ptr<RecognitionJob> job = std::move(m_selectionToolJob);
    job.reset();
    Q_EMIT selectionToolJobChanged();
}

#pragma once

// The QML singleton "Recognizer": starts, replaces and aborts the page job and the selection
// job (at most one of each), and owns the sleep veto of handwriting conversion. GUI thread.

#include "entryfile/entry-id.h"

#include "library/slumberinhibit.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class RecognitionJob;
class Recognizer;
class SceneItem;

namespace http {
class Manager;
}
namespace pefm::libs::library {
class Library;
}

namespace hwc {

// Refuses sleep while a job of the recognizer is still processing.
class SlumberInhibit : public pefm::libs::library::ISlumberInhibit
{
public:
    explicit SlumberInhibit(const Recognizer *recognizer) : m_recognizer(recognizer) { }

    bool canSlumber() const override;
    std::string name() const override { return "pelloma.recognizer"; }

private:
    const Recognizer *m_recognizer;
};

} // namespace hwc

class Recognizer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RecognitionJob *recognitionJob READ recognitionJob NOTIFY recognitionJobChanged)
    Q_PROPERTY(
        RecognitionJob *selectionToolJob READ selectionToolJob NOTIFY selectionToolJobChanged)

public:
    Recognizer(pefm::libs::library::Library *library, http::Manager *manager);
    ~Recognizer() override;

    RecognitionJob *recognitionJob() const { return m_recognitionJob.get(); }
    RecognitionJob *selectionToolJob() const { return m_selectionToolJob.get(); }
    const hwc::SlumberInhibit &slumberInhibit() const { return *m_slumberInhibit; }

    Q_INVOKABLE void startRecognitionJob(entry::Id id, QList<int> pages, QString language);
    Q_INVOKABLE void abortRecognitionJob();
    Q_INVOKABLE void startSelectionToolJob(QList<std::shared_ptr<SceneItem>> items,
                                           QString language);
    Q_INVOKABLE void abortSelectionToolJob();

Q_SIGNALS:
    void recognitionJobChanged();
    void selectionToolJobChanged();

private:
    pefm::libs::library::Library *m_library;
    http::Manager *m_manager;
    std::unique_ptr<hwc::SlumberInhibit> m_slumberInhibit;
    std::unique_ptr<RecognitionJob> m_recognitionJob;
    std::unique_ptr<RecognitionJob> m_selectionToolJob;
};

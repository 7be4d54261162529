#pragma once

// One handwriting conversion: of chosen pages of a document (a page job, whose text goes to a
// new page) or of selected strokes (a selection job, whose text goes to the clipboard). The
// strokes are cut into ranges, one request each, sent one after another; a failed request is
// sent up to three times. QML reads its status, error, estimated progress and text. Lives on
// the GUI thread; only the reading of pages runs on the document's worker.

#include "scene/items/line.h"
#include "scene/text/sceneclipboardtext.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Document;
class DocumentWorker;
class IDocumentWorker;
class JiixParser;
class RecognitionQueue;
class SceneItem;

namespace http {
class Client;
}

// One page's strokes, handed from the worker thread to the GUI thread.
struct TaskDetail
{
    int pageIndex = 0;
    std::vector<Line> lines;
    QRectF bounds;
};
Q_DECLARE_METATYPE(TaskDetail)

class RecognitionJob : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<int> pages READ pages CONSTANT)
    Q_PROPERTY(QString plainText READ plainText CONSTANT)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(ConvertError error READ error NOTIFY errorChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressUpdated)
    Q_PROPERTY(int finishedPages READ finishedPages NOTIFY subtaskFinished)
    Q_PROPERTY(int newPage READ newPage CONSTANT)

public:
    enum class Status { Processing = 0, Done = 1, Error = 2 };
    Q_ENUM(Status)
    enum class ConvertError {
        Unknown = 0,
        NoError = 1,
        NoTasks = 2,
        NoText = 3,
        NetworkError = 4,
        ServerError = 5,
        AuthenticationError = 6,
    };
    Q_ENUM(ConvertError)

    // The interval height that one request covers: one screen page.
    static constexpr double kNominalRangeHeight = 1872;
    static constexpr int kMaxAttempts = 3;

    RecognitionJob(const std::shared_ptr<Document> &document, const QList<int> &pages,
                   const QString &language, std::unique_ptr<http::Client> client,
                   std::function<void()> &&beforePage);
    RecognitionJob(const QList<std::shared_ptr<SceneItem>> &items, const QString &language,
                   std::unique_ptr<http::Client> client);
    ~RecognitionJob() override;

    QList<int> pages() const { return m_pages; }
    QString plainText() const;
    Status status() const { return m_status; }
    ConvertError error() const { return m_error; }
    double progress() const { return m_progress; }
    int finishedPages() const;
    int newPage() const;

    void setStatus(Status status);
    void setError(ConvertError error);
    void setProgress(double progress);

    // Writes the formatted text into the page at newPage, which the interface added after
    // the job was done. False, with nothing written, when the worker has no page there.
    Q_INVOKABLE bool applyFormattedText(DocumentWorker *worker);
    // The same through the document's own worker, for the interface, which holds the
    // document but not its worker.
    Q_INVOKABLE bool applyFormattedTextToDocument();
    Q_INVOKABLE SceneClipboardText formattedTextToClipboardText() const;

    // The result set of the finished tasks, built anew.
    JiixParser results() const;

Q_SIGNALS:
    void taskDetailsUpdate(TaskDetail taskDetail);
    void taskDetailsFinished();
    void statusChanged();
    void errorChanged();
    void subtaskFinished();
    void finished();
    void progressUpdated();

private:
    void setupTasks(int pageIndex, const QRectF &bounds, const std::vector<Line> &lines);
    std::unique_ptr<class RecognitionTask> createTask(int pageIndex);
    void startQueue();
    void setupProgressTimer();
    void onQueueFinished();
    void onTaskFailed(RecognitionTask *task, ConvertError error);
    void readPages(std::function<void()> &&beforePage);

    // Declared in the reverse of the order of destruction: the client goes before the queue,
    // so that no reply reaches a deleted task.
    std::unique_ptr<RecognitionQueue> m_queue;
    QString m_language;
    Status m_status = Status::Processing;
    ConvertError m_error = ConvertError::NoError;
    std::unique_ptr<http::Client> m_client;
    std::shared_ptr<DocumentWorker> m_worker;
    std::weak_ptr<Document> m_document;
    QList<int> m_pages;
    QTimer m_progressTimer;
    int m_progressTicks = 0;
    double m_progress = 0;
    // Set when the job goes: the worker stops reading pages for it.
    std::shared_ptr<std::atomic_bool> m_abandoned = std::make_shared<std::atomic_bool>(false);
};

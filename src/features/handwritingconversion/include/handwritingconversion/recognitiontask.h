#pragma once

// One request to the recognition service: the strokes of one range of one page, the body
// built from them at every send, and the JIIX document of the last successful reply. The
// creator supplies the send function; the queue starts the task, the job resends it.
// GUI thread.

#include "handwritingconversion/recognitionjob.h"

#include "scene/items/line.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace http {
class Reply;
}

class RecognitionTask : public QObject
{
    Q_OBJECT

public:
    using ReplyCallback = std::function<void(const http::Reply &)>;
    using SendFunction = std::function<void(const QJsonObject &body, ReplyCallback &&callback)>;

    RecognitionTask(int pageIndex, const QString &language, SendFunction send);

    void addLine(const Line &line) { m_lines.append(line); }
    // Sends the request; exactly one of finished and failed follows its reply.
    void start();

    int pageIndex() const { return m_pageIndex; }
    int attemptCount() const { return m_attempts; }
    int lineCount() const { return int(m_lines.size()); }
    QJsonDocument result() const { return m_result; }

    // The request body for the task's lines.
    QJsonObject requestBody() const;
    // The classification of a reply that is no success.
    static RecognitionJob::ConvertError classify(const http::Reply &reply);
    // Inserts value at a dotted path ("a.b.c") of the object, making the objects on the way.
    static void insertAtPath(QJsonObject &object, QStringView path, const QJsonValue &value);

Q_SIGNALS:
    void finished();
    void failed(RecognitionTask *task, RecognitionJob::ConvertError error);

private:
    void onReply(const http::Reply &reply);

    int m_pageIndex;
    QString m_language;
    SendFunction m_send;
    int m_attempts = 0;
    QJsonDocument m_result;
    QList<Line> m_lines;
};

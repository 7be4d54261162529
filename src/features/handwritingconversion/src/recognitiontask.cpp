/*
 * Holds the strokes of one range, sends them for recognition and keeps the JSON reply. Sending is
 * left to the function given at construction, so the task knows no client. A start ends in either
 * finished or failed; after a failure the same task can be started again with the same strokes.
 */
#include "handwritingconversion/recognitiontask.h"

#include "hwc-log.h"

#include "http/reply.h"
#include "shared/log.h"

#include <QJsonArray>

#include <cmath>

RecognitionTask::RecognitionTask(int pageIndex, const QString &language, SendFunction send)
    : m_pageIndex(pageIndex), m_language(language), m_send(std::move(send))
{ }

void RecognitionTask::start()
{
    ++m_attempts;
    // The queue deletes the task only with the job, and the job's client, whose deletion
    // drops the request and its callback, goes first.
    m_send(requestBody(), [this](const http::Reply &reply) { onReply(reply); });
}

QJsonObject RecognitionTask::requestBody() const
{
    QJsonObject configuration;
    insertAtPath(configuration, u"lang", m_language);
    insertAtPath(configuration, u"export.jiix.strokes", false);
    insertAtPath(configuration, u"export.jiix.text.chars", false);
    insertAtPath(configuration, u"export.jiix.text.words", true);
    insertAtPath(configuration, u"raw-content.recognition.text", true);
    insertAtPath(configuration, u"raw-content.recognition.shape", false);

    // Tenths of a page unit, truncated toward zero: the declared page is ten times a page
    // of 1404 × 1872 units at ten times 228 dots per inch.
    const auto tenths
        = [](float coordinate) { return QJsonValue(int(std::trunc(double(coordinate) * 10.0))); };
    QJsonArray strokes;
    for (const Line &line : m_lines) {
        QJsonArray xs;
        QJsonArray ys;
        for (const LinePoint &point : line.points) {
            // A coordinate of 12.37 goes out as 123, and -0.05 as 0.
            xs.append(tenths(point.x));
            ys.append(tenths(point.y));
        }
        strokes.append(QJsonObject {{QStringLiteral("x"), xs}, {QStringLiteral("y"), ys}});
    }
    // Resolution and stroke scale belong together: 1000 tenths are 100 page units, about 11.14 mm
    // at 2280 dots per inch. JiixParser divides by its millimetres per unit to get back to 100, so
    // its constant has to follow a change here.
    return QJsonObject {
        {QStringLiteral("xDPI"), 2280.0},
        {QStringLiteral("yDPI"), 2280.0},
        {QStringLiteral("width"), 14040.0},
        {QStringLiteral("height"), 18720.0},
        {QStringLiteral("contentType"), QStringLiteral("Raw Content")},
        {QStringLiteral("configuration"), configuration},
        {QStringLiteral("strokeGroups"),
         QJsonArray {QJsonObject {{QStringLiteral("strokes"), strokes}}}},
    };
}

// Builds nested objects from a dotted path, one level per call, and keeps what is there: setting
// "export.jiix.text.chars" leaves "strokes" beside it under "jiix".
void RecognitionTask::insertAtPath(QJsonObject &object, QStringView path, const QJsonValue &value)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    const QString head = (dot < 0 ? path : path.left(dot)).toString();
    const QStringView tail = dot > 0 && dot + 1 < path.size() ? path.mid(dot + 1) : QStringView();
    if (tail.isEmpty()) {
        object.insert(head, value);
        return;
    }
    // This is a copy, so it has to be put back under its key after the deeper levels have been
    // filled in.
    QJsonObject inner = object.value(head).toObject();
    insertAtPath(inner, tail, value);
    object.insert(head, inner);
}

RecognitionJob::ConvertError RecognitionTask::classify(const http::Reply &reply)
{
    using Error = RecognitionJob::ConvertError;
    // 400 is what the service answers a request whose token it refuses.
    if (reply.hasStatus(400) || reply.error() == http::Error::TokenFailureError)
        return Error::AuthenticationError;
    if (reply.hasStatus(408))
        return Error::ServerError;
    // A status such as 500 ends here as Unknown. The network test below is reached only by replies
    // without a status code.
    if (reply.statusCode())
        return Error::Unknown;
    if (reply.error() == http::Error::UnspecifiedNetworkError)
        return Error::NetworkError;
    return Error::Unknown;
}

void RecognitionTask::onReply(const http::Reply &reply)
{
    if (reply.isSuccess()) {
        // Stored before the signal, because its listeners read the result. A body that is not JSON
        // leaves a null document; the task still counts as finished and yields no text.
        m_result = QJsonDocument::fromJson(reply.readAll());
        Q_EMIT finished();
        return;
    }
    LOG_WARNING(lcRecognizerTask, "RecognitionTask::start: failed with error {}", reply);
    // The listener may restart this task from within the signal, so nothing is done after it.
    Q_EMIT failed(this, classify(reply));
}

// The request body a task sends and the error its reply turns into.

#include "handwritingconversion/recognitiontask.h"

#include "http/reply.h"
#include "http/request.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

Line lineThrough(const QList<QPointF> &points)
{
    Line line;
    line.setTool(Line::Ballpointv2);
    for (const QPointF &point : points)
        line.points.append(LinePoint {float(point.x()), float(point.y())});
    return line;
}

TEST(RecognitionTask, SendsCoordinatesInTenthsTruncatedTowardZero)
{
    // The coordinate is multiplied by ten and its fraction dropped: 12.37 gives 123.7 and is sent
    // as 123. The negative rows tell truncation from rounding down, which would turn -123.7 into
    // -124 and -0.5 into -1.
    const struct
    {
        double coordinate;
        int sent;
    } rows[]
        = {{12.37, 123}, {-12.37, -123}, {-0.05, 0}, {0.09, 0}, {1872.0, 18720}, {5000.55, 50005}};
    for (const auto &row : rows) {
        RecognitionTask task(0, "en_US", [](const QJsonObject &, auto &&) {});
        // The value is the x of the first point and the y of the second, so one line checks both
        // axes.
        task.addLine(lineThrough({{row.coordinate, 0}, {0, row.coordinate}}));
        const QJsonObject stroke = task.requestBody()["strokeGroups"][0]["strokes"][0].toObject();
        EXPECT_EQ(stroke["x"][0].toInteger(), row.sent) << row.coordinate;
        EXPECT_EQ(stroke["y"][1].toInteger(), row.sent) << row.coordinate;
    }
}

TEST(RecognitionTask, BuildsOneStrokeGroupWithAStrokePerLine)
{
    // The sender keeps each body and drops the callback, so no reply ever reaches the task and
    // start() can be called three times in a row.
    std::vector<QJsonObject> sent;
    RecognitionTask task(3, "de_DE",
                         [&sent](const QJsonObject &body, auto &&) { sent.push_back(body); });
    task.addLine(lineThrough({{1, 1}, {2, 2}, {3, 3}}));
    task.addLine(lineThrough({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    for (int i = 0; i < 3; ++i)
        task.start();
    EXPECT_EQ(task.attemptCount(), 3);
    ASSERT_EQ(sent.size(), 3u);
    // The body of the third send is checked, so strokes that piled up from one attempt to the next
    // would show as more than one group or two strokes.
    const QJsonObject body = sent.back();
    // QJsonObject keeps its keys sorted, which makes the compact text stable enough to compare
    // whole.
    EXPECT_EQ(QJsonDocument(body["configuration"].toObject()).toJson(QJsonDocument::Compact),
              R"({"export":{"jiix":{"strokes":false,"text":{"chars":false,"words":true}}},)"
              R"("lang":"de_DE","raw-content":{"recognition":{"shape":false,"text":true}}})");
    EXPECT_EQ(body["xDPI"].toDouble(), 2280);
    EXPECT_EQ(body["height"].toDouble(), 18720);
    EXPECT_EQ(body["contentType"].toString(), "Raw Content");
    const QJsonArray groups = body["strokeGroups"].toArray();
    ASSERT_EQ(groups.size(), 1);
    const QJsonArray strokes = groups[0]["strokes"].toArray();
    ASSERT_EQ(strokes.size(), 2);
    // The two lines differ in length, 3 and 5 points, so the sizes also prove that strokes keep
    // the order in which they were added.
    EXPECT_EQ(strokes[0]["x"].toArray().size(), 3);
    EXPECT_EQ(strokes[1]["y"].toArray().size(), 5);
    // The numbers go out without a fraction.
    EXPECT_TRUE(QJsonDocument(body).toJson(QJsonDocument::Compact).contains("\"width\":14040,"));
}

TEST(RecognitionTask, InsertsDottedPathsIntoNestedObjects)
{
    QJsonObject object {{"b", 7}};
    RecognitionTask::insertAtPath(object, u"a.x.y", 1);
    // The object already made for "a" is reused: z is put beside x, and x.y keeps its 1.
    RecognitionTask::insertAtPath(object, u"a.z", 2);
    // A member that is no object is replaced by one.
    RecognitionTask::insertAtPath(object, u"b.c", 3);
    // An empty last part adds no level, so "d." sets d itself.
    RecognitionTask::insertAtPath(object, u"d.", 4);
    EXPECT_EQ(QJsonDocument(object).toJson(QJsonDocument::Compact),
              R"({"a":{"x":{"y":1},"z":2},"b":{"c":3},"d":4})");
}

TEST(RecognitionTask, ClassifiesFailedReplies)
{
    using Error = RecognitionJob::ConvertError;
    const http::Request request(http::RequestMethod::Post, "/convert/v1/handwriting",
                                http::AuthMode::Token);
    // The status and the error are read together. A token failure gives AuthenticationError with
    // or without a status, while a bare 401 stays Unknown. UnspecifiedNetworkError counts as
    // NetworkError only when no status came: with 503 it is Unknown.
    const struct
    {
        std::optional<int> status;
        std::optional<http::Error> error;
        Error expected;
    } rows[] = {
        {400, {}, Error::AuthenticationError},
        {401, {}, Error::Unknown},
        {401, http::Error::TokenFailureError, Error::AuthenticationError},
        {{}, http::Error::TokenFailureError, Error::AuthenticationError},
        {408, {}, Error::ServerError},
        {500, {}, Error::Unknown},
        {503, http::Error::UnspecifiedNetworkError, Error::Unknown},
        {{}, http::Error::UnspecifiedNetworkError, Error::NetworkError},
        {{}, http::Error::HostNotFoundError, Error::Unknown},
        {{}, {}, Error::Unknown},
    };
    for (const auto &row : rows) {
        const http::Reply reply(http::ReplyData {request, row.status, row.error,
                                                 std::make_unique<http::ReplyReader>()});
        // In the failure message, 0 stands for no status and -1 for no error.
        EXPECT_EQ(RecognitionTask::classify(reply), row.expected)
            << "status " << row.status.value_or(0) << " error "
            << (row.error ? int(*row.error) : -1);
    }
}

TEST(RecognitionTask, ASuccessfulReplyThatIsNoJsonFinishesWithANullResult)
{
    // The callback is stored and called after start() has returned, so here the reply comes late,
    // as it would from a network.
    RecognitionTask::ReplyCallback callback;
    RecognitionTask task(0, "en_US", [&callback](const QJsonObject &, auto &&reply) {
        callback = std::move(reply);
    });
    int finished = 0;
    QObject::connect(&task, &RecognitionTask::finished, [&finished] { ++finished; });
    task.start();
    const http::Request request(http::RequestMethod::Post, "/", http::AuthMode::Token);
    callback(
        http::Reply(http::ReplyData {request, 200, {}, std::make_unique<http::ReplyReader>()}));
    EXPECT_EQ(finished, 1);
    // A finished task may therefore hold a null result, and code that reads it has to allow for
    // that.
    EXPECT_TRUE(task.result().isNull());
}

} // namespace

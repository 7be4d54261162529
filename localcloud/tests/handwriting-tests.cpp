// The handwriting conversion service: strokes written with a single-stroke font come back as
// the words they spell, in the reply form clients read (Text elements, spaces and line ends
// as words, boxes in millimetres); bodies it cannot read are refused before anything is drawn.

#include "handwriting-body.h"
#include "handwriting-reader.h"
#include "handwriting-request.h"
#include "pairing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

using namespace lctest;

class HandwritingService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        client = std::make_unique<HttpsClient>(server.url(), server.sslConfiguration());
        // Tesseract reads a page in seconds, and beside a full sanitizer run in many times
        // that; a page written before (one whose client left) is read first.
        client->timeout = std::chrono::minutes(3);
        device = pairDevice(server, *client, QUuid::createUuid().toString(QUuid::WithoutBraces));
        ASSERT_FALSE(device.userToken.isEmpty());
        auto loaded = hershey::Font::load();
        ASSERT_TRUE(loaded) << "hershey-fonts-data is missing";
        font = std::move(*loaded);
    }

    void TearDown() override
    {
        // Still serving after everything it was sent, and clean at its end.
        EXPECT_EQ(client->get("/discovery/v1/endpoints").status, 200);
        EXPECT_TRUE(server.stop()) << server.log().toStdString();
    }

    Response convert(const QByteArray &body, bool signedIn = true)
    {
        return client->post("/convert/v1/handwriting", body,
                            signedIn ? HttpsClient::bearer(device.userToken)
                                     : HttpsClient::Headers {});
    }

    // A conversion sent without waiting for its answer, once the service has the whole page
    // and begins to read it; null when it was answered before.
    std::unique_ptr<QNetworkReply> readingOf(const std::vector<hershey::Stroke> &page)
    {
        QNetworkRequest request(server.url("/convert/v1/handwriting"));
        request.setSslConfiguration(server.sslConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("authorization", "Bearer " + device.userToken);
        std::unique_ptr<QNetworkReply> reading(manager.post(
            request, QJsonDocument(handwritingBody(page)).toJson(QJsonDocument::Compact)));
        const bool begun = QTest::qWaitFor(
            [&] { return server.log().contains("handwriting: reading") || reading->isFinished(); },
            20000);
        if (!begun || reading->isFinished()) {
            ADD_FAILURE() << "not read: " << reading->readAll().toStdString();
            return nullptr;
        }
        return reading;
    }

    Server server;
    QNetworkAccessManager manager;
    std::unique_ptr<HttpsClient> client;
    PairedDevice device;
    hershey::Font font;
};

TEST_F(HandwritingService, TwoWrittenLinesComeBackAsTheirWordsWithBoxesInMillimetres)
{
    std::vector<hershey::Stroke> strokes = font.write("hello world", {200, 400}, 3.0);
    const std::vector<hershey::Stroke> second = font.write("quiet river", {200, 560}, 3.0);
    strokes.insert(strokes.end(), second.begin(), second.end());
    const Response reply
        = convert(QJsonDocument(handwritingBody(strokes)).toJson(QJsonDocument::Compact));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();

    // Lines as clients split them: at a "\n" word and at the end of each Text element.
    const QJsonArray elements = QJsonDocument::fromJson(reply.body).object()["elements"].toArray();
    QStringList lines;
    QJsonObject firstWord;
    for (const QJsonValue &element : elements) {
        EXPECT_EQ(element["type"].toString(), "Text");
        QString line;
        for (const QJsonValue &word : element["words"].toArray()) {
            if (firstWord.isEmpty())
                firstWord = word.toObject();
            if (word["label"].toString() == "\n") {
                EXPECT_EQ(word["reflow-label"].toString(), " ");
                lines.append(line);
                line.clear();
            } else {
                line += word["label"].toString();
            }
        }
        lines.append(line);
    }
    EXPECT_EQ(lines, QStringList({"hello world", "quiet river"})) << reply.body.toStdString();
    // The first word stands where it was written: 200 units from the left, its letters about
    // 3 × 12 units tall above the baseline at 400 (0.111404 mm a unit).
    const QJsonObject box = firstWord["bounding-box"].toObject();
    EXPECT_NEAR(box["x"].toDouble() / 0.111404, 200, 12);
    EXPECT_NEAR((box["y"].toDouble() + box["height"].toDouble()) / 0.111404, 400, 12);
    EXPECT_NEAR(box["height"].toDouble() / 0.111404, 3 * 21, 20);
}

TEST_F(HandwritingService, NoStrokesGiveNoElements)
{
    const Response reply = convert(QJsonDocument(handwritingBody({})).toJson());
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(reply.body).object()["elements"].toArray().size(), 0);
}

TEST_F(HandwritingService, UnreadableBodiesAndMissingTokensAreRefused)
{
    const QJsonObject good = handwritingBody(font.write("ab", {100, 100}, 3.0));
    const auto with = [&good](const char *key, const QJsonValue &value) {
        QJsonObject body = good;
        body[key] = value;
        return QJsonDocument(body).toJson();
    };
    QJsonObject uneven = good;
    {
        QJsonArray groups = uneven["strokeGroups"].toArray();
        QJsonObject group = groups[0].toObject();
        QJsonArray strokes = group["strokes"].toArray();
        QJsonObject stroke = strokes[0].toObject();
        QJsonArray xs = stroke["x"].toArray();
        xs.append(1);
        stroke["x"] = xs;
        strokes[0] = stroke;
        group["strokes"] = strokes;
        groups[0] = group;
        uneven["strokeGroups"] = groups;
    }
    const struct
    {
        const char *name;
        QByteArray body;
        bool signedIn;
        int status;
    } rows[] = {
        {"no token", QJsonDocument(good).toJson(), false, 401},
        {"not JSON", "strokes", true, 422},
        {"a path for a language", with("configuration", QJsonObject {{"lang", "../../etc/x"}}),
         true, 422},
        {"a long language", with("configuration", QJsonObject {{"lang", QString(64, 'e')}}), true,
         422},
        {"two stroke groups", with("strokeGroups", QJsonArray {QJsonObject {}, QJsonObject {}}),
         true, 422},
        {"x and y of different lengths", QJsonDocument(uneven).toJson(), true, 422},
        {"a coordinate far off the page",
         with("strokeGroups",
              QJsonArray {QJsonObject {{"strokes",
                                        QJsonArray {QJsonObject {{"x", QJsonArray {1, 2}},
                                                                 {"y", QJsonArray {1, 1e12}}}}}}}),
         true, 422},
        {"a fractional coordinate",
         with("strokeGroups",
              QJsonArray {QJsonObject {{"strokes",
                                        QJsonArray {QJsonObject {{"x", QJsonArray {1, 2}},
                                                                 {"y", QJsonArray {1, 1.5}}}}}}}),
         true, 422},
    };
    for (const auto &row : rows) {
        const Response reply = convert(row.body, row.signedIn);
        EXPECT_EQ(reply.status, row.status) << row.name << ": " << reply.body.toStdString();
    }
    // A body larger than the service reads does not even reach it.
    EXPECT_NE(convert(QByteArray(9 * 1024 * 1024, ' ')).status, 200);
    EXPECT_EQ(convert(QJsonDocument(good).toJson()).status, 200);
}

// Tesseract reads on a thread of its own: a token request made while a full page is read is
// answered before the page, and the page's answer still comes.
TEST_F(HandwritingService, OtherRequestsAreAnsweredWhileAPageIsRead)
{
    const std::unique_ptr<QNetworkReply> reading = readingOf(writtenPage(font, 24));
    ASSERT_TRUE(reading);

    const Response token
        = client->post("/token/json/2/user/new", {}, HttpsClient::bearer(device.deviceToken));
    EXPECT_EQ(token.status, 200) << token.body.toStdString();
    EXPECT_FALSE(reading->isFinished()) << "the page was read before the token was answered";

    ASSERT_TRUE(QTest::qWaitFor([&] { return reading->isFinished(); }, 60000));
    EXPECT_EQ(reading->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonArray elements
        = QJsonDocument::fromJson(reading->readAll()).object()["elements"].toArray();
    EXPECT_FALSE(elements.isEmpty());
}

// A client that goes while its page is read gets nothing, and the service answers the next
// one as before.
TEST_F(HandwritingService, APageWhoseClientLeftIsDroppedAndTheNextIsRead)
{
    std::unique_ptr<QNetworkReply> left = readingOf(writtenPage(font, 12));
    ASSERT_TRUE(left);
    left->abort();
    left.reset();

    const Response reply = convert(
        QJsonDocument(handwritingBody(font.write("hello world", {200, 400}, 3.0))).toJson());
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_FALSE(QJsonDocument::fromJson(reply.body).object()["elements"].toArray().isEmpty());
}

TEST(HandwritingRequestReader, BoundsStrokeAndPointCounts)
{
    const auto body = [](int strokes, int points) {
        QJsonArray list;
        for (int s = 0; s < strokes; ++s) {
            QJsonArray xs;
            for (int p = 0; p < points; ++p)
                xs.append(p);
            list.append(QJsonObject {{"x", xs}, {"y", xs}});
        }
        return QJsonDocument(
                   QJsonObject {{"xDPI", 2280},
                                {"yDPI", 2280},
                                {"configuration", QJsonObject {{"lang", "en_US"}}},
                                {"strokeGroups", QJsonArray {QJsonObject {{"strokes", list}}}}})
            .toJson();
    };
    localcloud::HandwritingLimits limits;
    limits.maxStrokes = 4;
    limits.maxPointsPerStroke = 10;
    limits.maxPoints = 25;
    const struct
    {
        int strokes;
        int points;
        bool read;
    } rows[] = {{4, 6, true}, {5, 1, false}, {1, 11, false}, {3, 9, false}, {2, 10, true}};
    for (const auto &row : rows) {
        const auto read = localcloud::readHandwritingRequest(body(row.strokes, row.points), limits);
        EXPECT_EQ(read.has_value(), row.read) << row.strokes << " strokes of " << row.points;
        if (read) {
            EXPECT_EQ(read->strokes.size(), size_t(row.strokes));
        }
    }
}

} // namespace

namespace {

// The threads of this process, from the kernel's list of them, but for the idle ones of
// Qt's shared pool, which the drawing of the strokes may start and which end by themselves.
int threadCount()
{
    const QString tasks = QStringLiteral("/proc/self/task/");
    int count = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks + task + QStringLiteral("/comm"));
        if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("Thread (pooled)"))
            ++count;
    }
    return count;
}

// A page is read on the thread that asks, with no team of threads beside it: Tesseract's
// loops ask for teams of their own size, whose threads spun beside every other thread of
// the service while they waited (a page took 8 to 21 s on a busy machine instead of a quarter
// of one). The test runs without any variable that would cap the teams from outside.
TEST(HandwritingReader, ReadsAPageOnTheCallingThreadAlone)
{
    auto loaded = hershey::Font::load();
    ASSERT_TRUE(loaded) << "hershey-fonts-data is missing";
    localcloud::HandwritingRequest request;
    request.language = QStringLiteral("en_US");
    request.xDpi = 2280;
    request.yDpi = 2280;
    for (const hershey::Stroke &stroke :
         loaded->write(QStringLiteral("quiet river"), QPointF(100, 300), 3.0)) {
        QList<QPoint> points;
        for (const QPointF &point : stroke)
            points.append((point * 10).toPoint());
        request.strokes.push_back(points);
    }
    localcloud::HandwritingReader reader;
    const int before = threadCount();
    const auto read = reader.read(request);
    ASSERT_TRUE(read) << read.unwrap_error_as();
    EXPECT_EQ(threadCount(), before);
}

TEST(HandwritingPicture, IsDrawnAtThePagesResolutionAndNoLargerThanTheReaderTakesQuickly)
{
    const struct
    {
        const char *name;
        std::vector<QList<QPoint>> strokes;
        QSize most;
        double tenthsPerPixel;
    } rows[] = {
        {"a line of small writing, one pixel a unit",
         {{QPoint(1000, 2450), QPoint(1100, 2560)},
          {QPoint(3000, 2000), QPoint(3100, 2110)},
          {QPoint(4900, 2450), QPoint(5000, 2560)}},
         QSize(400 + 49, 60 + 49),
         10},
        // Strokes 120 units long each, as print letters written with the mouse, drawn with
        // their typical stroke 12 pixels long, as Tesseract reads them best.
        {"large writing drawn smaller",
         {{QPoint(1000, 2000), QPoint(1000, 3200)},
          {QPoint(2000, 2000), QPoint(2000, 3200)},
          {QPoint(3000, 2000), QPoint(3000, 3200)}},
         QSize(200 / (120.0 / 12) + 49, 120 / (120.0 / 12) + 49),
         10 * 120.0 / 12},
        {"strokes a hundred pages apart",
         {{QPoint(0, 0)}, {QPoint(1000, 1872000)}},
         QSize(4000 + 49, 4000 + 49),
         1872000.0 / 4000},
    };
    for (const auto &row : rows) {
        localcloud::HandwritingRequest request;
        request.strokes = row.strokes;
        const localcloud::StrokePicture picture = localcloud::drawStrokes(request);
        EXPECT_LE(picture.image.width(), row.most.width()) << row.name;
        EXPECT_LE(picture.image.height(), row.most.height()) << row.name;
        EXPECT_NEAR(picture.tenthsPerPixel, row.tenthsPerPixel, 1e-6) << row.name;
    }
    EXPECT_TRUE(localcloud::drawStrokes({}).image.isNull());
}

} // namespace

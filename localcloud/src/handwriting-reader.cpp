#include "handwriting-reader.h"

#include "localcloud-log.h"

#include "shared/log.h"

#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <climits>

#include <dlfcn.h>

namespace localcloud {

namespace {

// One page unit per pixel at most: the page's own 228 dots per inch, where a hand's letters
// are tens of pixels tall.
constexpr double kTenthsPerPixel = 10;
// Writing larger than this is drawn smaller: the typical stroke (the longer side of its box,
// about a letter's body) this many pixels long. Tesseract reads letters of a few tens of
// pixels drawn three pixels wide best; print letters written 35 to 120 units tall with the
// mouse, drawn at the page's size, were read as "Daper", "UQDer" or as nothing. Of 140
// phrases in letters 30 to 170 units tall, wavering as a hand's do, 19 read word for word at
// the page's size, 77 with the typical stroke drawn 18 pixels long and 94 at 12; 10 to 13
// pixels read alike.
constexpr double kTypicalStrokePixels = 12;
constexpr int kMarginPixels = 24;
// Pictures larger than this either way are drawn smaller, which keeps Tesseract's time well
// inside what clients wait: a range of a page is at most about 1404 × 2500 units.
constexpr int kLargestSide = 4000;
constexpr double kPenPixels = 3;
constexpr double kMillimetresPerTenth = 25.4 / 2280;

QJsonObject millimetreBox(const QRect &pixels, const StrokePicture &picture)
{
    const auto mm = [&](double pixel, int origin) {
        return (pixel * picture.tenthsPerPixel + origin) * kMillimetresPerTenth;
    };
    return QJsonObject {
        {QStringLiteral("x"), mm(pixels.left(), picture.origin.x())},
        {QStringLiteral("y"), mm(pixels.top(), picture.origin.y())},
        {QStringLiteral("width"), pixels.width() * picture.tenthsPerPixel * kMillimetresPerTenth},
        {QStringLiteral("height"), pixels.height() * picture.tenthsPerPixel * kMillimetresPerTenth},
    };
}

struct ReadWord
{
    QString text;
    QRect box;
};

struct ReadLine
{
    QList<ReadWord> words;
};

struct ReadBlock
{
    QList<ReadLine> lines;
    QRect box;
};

// The median of the strokes' sizes, the longer side of each one's box, in tenths of a unit:
// dots, bars and stems of a hand's letters cluster around the height of a letter's body.
double typicalStrokeTenths(const HandwritingRequest &request)
{
    std::vector<int> sizes;
    sizes.reserve(request.strokes.size());
    for (const QList<QPoint> &stroke : request.strokes) {
        if (stroke.isEmpty())
            continue;
        QRect box(stroke.constFirst(), QSize(1, 1));
        for (const QPoint &point : stroke)
            box |= QRect(point, QSize(1, 1));
        sizes.push_back(std::max(box.width(), box.height()) - 1);
    }
    if (sizes.empty())
        return 0;
    const auto middle = sizes.begin() + std::ptrdiff_t(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end());
    return *middle;
}

} // namespace

StrokePicture drawStrokes(const HandwritingRequest &request)
{
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;
    for (const QList<QPoint> &stroke : request.strokes) {
        for (const QPoint &point : stroke) {
            left = std::min(left, point.x());
            top = std::min(top, point.y());
            right = std::max(right, point.x());
            bottom = std::max(bottom, point.y());
        }
    }
    StrokePicture picture;
    if (left > right)
        return picture;
    const double spanX = double(right - left) / kTenthsPerPixel;
    const double spanY = double(bottom - top) / kTenthsPerPixel;
    const double typical = typicalStrokeTenths(request) / kTenthsPerPixel;
    const double shrink = std::max(
        {1.0, spanX / kLargestSide, spanY / kLargestSide, typical / kTypicalStrokePixels});
    picture.tenthsPerPixel = kTenthsPerPixel * shrink;
    picture.origin = QPoint(left - int(kMarginPixels * picture.tenthsPerPixel),
                            top - int(kMarginPixels * picture.tenthsPerPixel));
    const int width = int(spanX / shrink) + 2 * kMarginPixels + 1;
    const int height = int(spanY / shrink) + 2 * kMarginPixels + 1;
    picture.image = QImage(width, height, QImage::Format_Grayscale8);
    picture.image.fill(Qt::white);
    QPainter painter(&picture.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, kPenPixels, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const auto toPixel = [&](const QPoint &point) {
        return QPointF((point.x() - picture.origin.x()) / picture.tenthsPerPixel,
                       (point.y() - picture.origin.y()) / picture.tenthsPerPixel);
    };
    for (const QList<QPoint> &stroke : request.strokes) {
        if (stroke.isEmpty())
            continue;
        if (stroke.size() == 1) {
            painter.drawPoint(toPixel(stroke.constFirst()));
            continue;
        }
        QPainterPath path(toPixel(stroke.constFirst()));
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(toPixel(stroke.at(i)));
        painter.drawPath(path);
    }
    return picture;
}

namespace {

// Tesseract runs its loops on OpenMP teams, whose threads spin while they wait for work: on
// a loaded machine a page then took 8 to 21 s instead of a quarter of one. One thread reads a
// page. Its loops name their team's size themselves, which overrides the thread count, so
// the calling thread also allows no active parallel level at all: every team is then this
// thread alone. Both are the calling thread's own settings, set where the page is read; an
// environment that caps the teams from outside is not needed. The runtime comes with
// Tesseract's library, so it is looked up rather than linked a second time.
void readOnOneThread()
{
    using SetCount = void (*)(int);
    static const auto setThreadCount
        = reinterpret_cast<SetCount>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    static const auto setMaxActiveLevels
        = reinterpret_cast<SetCount>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setThreadCount)
        setThreadCount(1);
    if (setMaxActiveLevels)
        setMaxActiveLevels(0);
}

} // namespace

HandwritingReader::HandwritingReader() = default;

HandwritingReader::~HandwritingReader()
{
    if (m_api)
        m_api->End();
}

bool HandwritingReader::ensureStarted()
{
    if (m_started)
        return true;
    m_api = std::make_unique<tesseract::TessBaseAPI>();
    // Debian's English data in its default folder; the request's language never names a
    // file here.
    if (m_api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        LOG_WARNING(lcLocalCloud, "the handwriting reader cannot start: no English data");
        m_api.reset();
        return false;
    }
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
    m_started = true;
    return true;
}

pestd::expected<QJsonObject, std::string> HandwritingReader::read(const HandwritingRequest &request)
{
    const StrokePicture picture = drawStrokes(request);
    if (picture.image.isNull())
        return QJsonObject {{QStringLiteral("elements"), QJsonArray()}};
    if (!ensureStarted())
        return pestd::unexpected(std::string("the recognizer is not available"));
    readOnOneThread();
    m_api->SetImage(picture.image.constBits(), picture.image.width(), picture.image.height(), 1,
                    int(picture.image.bytesPerLine()));
    m_api->SetSourceResolution(int(228 * kTenthsPerPixel / picture.tenthsPerPixel));
    if (m_api->Recognize(nullptr) != 0) {
        m_api->Clear();
        return pestd::unexpected(std::string("the recognizer failed on the strokes"));
    }
    QList<ReadBlock> blocks;
    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (it) {
        do {
            const std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!utf8)
                continue;
            const QString text = QString::fromUtf8(utf8.get()).trimmed();
            if (text.isEmpty())
                continue;
            int x1 = 0;
            int y1 = 0;
            int x2 = 0;
            int y2 = 0;
            it->BoundingBox(tesseract::RIL_WORD, &x1, &y1, &x2, &y2);
            const QRect box(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
            if (blocks.isEmpty() || it->IsAtBeginningOf(tesseract::RIL_BLOCK))
                blocks.append(ReadBlock());
            ReadBlock &block = blocks.last();
            if (block.lines.isEmpty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
                block.lines.append(ReadLine());
            block.lines.last().words.append({text, box});
            block.box |= box;
        } while (it->Next(tesseract::RIL_WORD));
    }
    m_api->Clear();

    QJsonArray elements;
    for (const ReadBlock &block : std::as_const(blocks)) {
        QJsonArray words;
        QString label;
        for (qsizetype l = 0; l < block.lines.size(); ++l) {
            const ReadLine &line = block.lines.at(l);
            if (l > 0) {
                // The client ends a line at this word and reads its reflow label as the text.
                words.append(QJsonObject {{QStringLiteral("label"), QStringLiteral("\n")},
                                          {QStringLiteral("reflow-label"), QStringLiteral(" ")}});
                label += QLatin1Char('\n');
            }
            for (qsizetype w = 0; w < line.words.size(); ++w) {
                if (w > 0) {
                    words.append(QJsonObject {{QStringLiteral("label"), QStringLiteral(" ")}});
                    label += QLatin1Char(' ');
                }
                const ReadWord &word = line.words.at(w);
                words.append(QJsonObject {
                    {QStringLiteral("label"), word.text},
                    {QStringLiteral("bounding-box"), millimetreBox(word.box, picture)}});
                label += word.text;
            }
        }
        elements.append(QJsonObject {
            {QStringLiteral("type"), QStringLiteral("Text")},
            {QStringLiteral("label"), label},
            {QStringLiteral("bounding-box"), millimetreBox(block.box, picture)},
            {QStringLiteral("words"), words},
        });
    }
    return QJsonObject {{QStringLiteral("type"), QStringLiteral("Raw Content")},
                        {QStringLiteral("elements"), elements}};
}

} // namespace localcloud

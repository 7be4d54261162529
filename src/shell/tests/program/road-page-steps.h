#pragma once

// The steps a person takes through the program that tools/run started: pairing with the code
// the script printed, naming and opening documents, the View menu, and reading the window's
// pictures back (where the paper is, where the search's tint is).

#include "road-program.h"

#include "scene/model/sceneitem-line.h"
#include "scene/text/pagefonts.h"
#include "worker/page/pageio.h"

// Last: it brings Xlib's macros.
#include "window-library.h"

#include <QDirIterator>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace roadsteps {

using windowtest::ShownWindow;
using windowtest::XInput;

// The library header's button that makes a notebook (window coordinates).
inline const QPoint kNotebookButton(241, 63);

// The entry of the library with this visible name, as the program stored it: its id, or an
// empty text.
inline QString storedEntryId(const QString &home, const QString &visibleName)
{
    QDirIterator files(windowtest::libraryRoot(home), {QStringLiteral("*.metadata")}, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject metadata = QJsonDocument::fromJson(file.readAll()).object();
        if (metadata.value("visibleName").toString() == visibleName
            && !metadata.value("deleted").toBool())
            return QFileInfo(path).completeBaseName();
    }
    return {};
}

// Whether the library holds an entry of this visible name whose first page is pictured: an
// import's last step.
inline bool picturedEntry(const QString &home, const QString &visibleName)
{
    const QString root = windowtest::libraryRoot(home);
    const QString id = storedEntryId(home, visibleName);
    const QStringList pages = id.isEmpty() ? QStringList() : windowtest::pagesOnDisk(root, id);
    return !pages.isEmpty()
        && QFile::exists(root + QLatin1Char('/') + id + QStringLiteral(".thumbnails/")
                         + pages.first() + QStringLiteral(".png"));
}

// Types the name into the naming dialog that the notebook button opened and takes it with
// Return: the new notebook's id once the program has stored it; empty, with a failure, when
// it did not within ten seconds.
inline QString nameNewNotebook(windowtest::RoadProgram &program, XInput &x, const QString &home,
                               const QString &name)
{
    x.type(name);
    x.pressReturn();
    QString id;
    if (!windowtest::waitFor([&] { return !(id = storedEntryId(home, name)).isEmpty(); }, 60000))
        ADD_FAILURE() << "no notebook " << name.toStdString() << "\n"
                      << program.output().toStdString();
    return id;
}

// The program started from a fresh home and paired with the code it printed: the window and
// its empty library, once the window shows it. The first change after the code is often the
// wizard at work, and on a loaded machine the library came seconds later: a click meant for
// it landed on the wizard.
struct PairedWindow
{
    ShownWindow window;
    QImage library;
};

inline std::optional<PairedWindow> pairWithPrintedCode(windowtest::RoadProgram &program, XInput &x)
{
    const auto shown = program.waitForWindow();
    if (!shown) {
        ADD_FAILURE() << program.output().toStdString();
        return std::nullopt;
    }
    const QString code = program.code();
    if (code.isEmpty()) {
        ADD_FAILURE() << "no code printed\n" << program.output().toStdString();
        return std::nullopt;
    }
    // The wizard's field has the keyboard once the first frame is up.
    const QImage wizard = windowtest::waitForSteady(*shown);
    x.focus(shown->id);
    x.type(code);
    x.pressReturn();
    const QImage empty = QImage(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/main-window.png"))
                             .convertToFormat(QImage::Format_RGB32);
    const QImage library = windowtest::waitForLook(*shown, empty, 60000);
    if (windowtest::differingShare(library, empty) >= 0.01) {
        ADD_FAILURE() << "the library did not show\n" << program.output().toStdString();
        return std::nullopt;
    }
    return PairedWindow {*shown, library};
}

// The page area of the document view, in window coordinates: below the menu bar and the
// document's bar, the whole width of the window.
constexpr int kPageAreaTop = 88;
constexpr int kPageAreaBottom = 875;
constexpr int kPageAreaWidth = 1270;
constexpr int kPageAreaHeight = kPageAreaBottom - kPageAreaTop;
// A notebook page in scene units.
constexpr double kPaperWidth = 1404;
constexpr double kPaperHeight = 1872;

inline QPoint pageAreaCenter()
{
    return {kPageAreaWidth / 2, kPageAreaTop + kPageAreaHeight / 2};
}

// The document bar's buttons as they are drawn, left to right: the runs of button ground
// along a row just under the buttons' tops, each as tall as its ground reaches.
inline std::vector<QRect> barButtons(const QImage &picture)
{
    constexpr int kBarTop = 40;
    const QImage image = picture.format() == QImage::Format_RGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    if (image.height() < kPageAreaTop || image.width() < 8)
        return {};
    // Left of the first button, inside the bar's margin.
    const QRgb bar = image.pixel(2, (kBarTop + kPageAreaTop) / 2);
    // Under every button's top edge and above every label.
    const int scan = kBarTop + 6;
    const auto at
        = [&](int x, int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]; };
    std::vector<QRect> buttons;
    for (int x = 0; x < image.width();) {
        const QRgb ground = at(x, scan);
        int end = x + 1;
        while (end < image.width() && at(end, scan) == ground)
            ++end;
        // Inside the button's padding, clear of its label.
        const int column = x + 2;
        if (ground != bar && end - x > 8) {
            int top = scan;
            int bottom = scan;
            while (top > kBarTop && at(column, top - 1) == ground)
                --top;
            while (bottom + 1 < kPageAreaTop && at(column, bottom + 1) == ground)
                ++bottom;
            buttons.push_back(QRect(QPoint(x, top), QPoint(end - 1, bottom)));
        }
        x = end;
    }
    return buttons;
}

// The bar's buttons that are as wide as they are tall. A book's text size buttons are the
// bar's only square ones, and their place follows the widths of the page counter and of the
// name: looked for, not assumed.
inline std::vector<QRect> squareBarButtons(const QImage &picture)
{
    std::vector<QRect> square;
    for (const QRect &button : barButtons(picture)) {
        if (std::abs(button.width() - button.height()) <= 2)
            square.push_back(button);
    }
    return square;
}

// A book's buttons for a smaller and a larger text, in that order, where the bar draws them:
// its first two square buttons (the page arrows after them are square too where the bar's
// buttons went as narrow as their words); empty without them.
inline std::vector<QRect> textSizeButtons(const QImage &picture)
{
    std::vector<QRect> square = squareBarButtons(picture);
    if (square.size() < 2)
        return {};
    square.resize(2);
    return square;
}

inline const QPoint kViewMenu(186, 19);
enum class ViewItem { ZoomIn, ZoomOut, ResetZoom, FitToWidth, FitToHeight };
inline QPoint viewMenuItem(ViewItem item)
{
    return {205, 99 + 40 * static_cast<int>(item)};
}

// Opens the View menu and clicks its item once the menu shows; the caller waits for what the
// item does.
inline void chooseFromViewMenu(XInput &x, const windowtest::ShownWindow &window, ViewItem item)
{
    EXPECT_FALSE(windowtest::clickAndSettle(x, window, kViewMenu, 0.001).isNull())
        << "no View menu";
    x.click(window.position + viewMenuItem(item));
}

// The paper's rectangle on screen (window coordinates): the bounds of the white pixels of the
// page area, ink and all.
inline QRect paperOnScreen(const QImage &picture)
{
    // Read by rows: the roads look for the paper many times a second while they wait, in an
    // unoptimised build.
    const QImage shown = picture.format() == QImage::Format_RGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    int left = shown.width();
    int right = -1;
    int upper = shown.height();
    int bottom = -1;
    for (int y = kPageAreaTop; y < shown.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const QRgb *first = std::find(row, row + shown.width(), white);
        if (first == row + shown.width())
            continue;
        const QRgb *last = std::find(std::make_reverse_iterator(row + shown.width()),
                                     std::make_reverse_iterator(first), white)
                               .base()
            - 1;
        left = std::min(left, int(first - row));
        right = std::max(right, int(last - row));
        upper = std::min(upper, y);
        bottom = std::max(bottom, y);
    }
    return right < 0 ? QRect() : QRect(QPoint(left, upper), QPoint(right, bottom));
}

// Dark pixels inside a rectangle of the picture.
inline int inkIn(const QImage &picture, const QRect &area)
{
    const QImage image = picture.format() == QImage::Format_RGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += qGray(row[x]) < 128 ? 1 : 0;
    }
    return dark;
}

// The box around the pixels of an area of the picture darker than `below` (0 black, 255
// white); empty without any. A stroke shrunk into a small picture is grey, its thin ends paler.
inline QRect darkBox(const QImage &image, const QRect &area, int below = 128)
{
    QRect box;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (qGray(image.pixel(x, y)) < below)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// A band of rows of the window, top to bottom.
struct Band
{
    int top = 0;
    int bottom = 0;
    bool operator==(const Band &) const = default;
    bool overlaps(const Band &other) const { return top <= other.bottom && other.top <= bottom; }
    // The band's rows across the picture.
    QRect across(const QImage &image) const
    {
        return QRect(0, top, image.width(), bottom - top + 1);
    }
};

inline std::string describe(const std::vector<Band> &bands)
{
    std::string text;
    for (const Band &band : bands)
        text += std::to_string(band.top) + "-" + std::to_string(band.bottom) + " ";
    return text;
}

// The search's highlights: a light blue tint over each hit of the page shown, a deeper one
// over the active hit.
enum class Tint { Any, Active };

// The bands of rows from `top` down that hold pixels of the tint.
inline std::vector<Band> tintedRows(const QImage &image, int top, Tint tint = Tint::Any)
{
    const auto tinted = [tint](QRgb pixel) {
        if (tint == Tint::Active) {
            // The deeper tint over bare paper: half of #35A7FF.
            return std::abs(qRed(pixel) - 154) < 16 && std::abs(qGreen(pixel) - 211) < 16
                && qBlue(pixel) > 240;
        }
        return qBlue(pixel) > qRed(pixel) + 30 && qRed(pixel) > 60;
    };
    std::vector<Band> bands;
    for (int y = top; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x)
            any = tinted(image.pixel(x, y));
        if (!any)
            continue;
        if (!bands.empty() && bands.back().bottom == y - 1)
            bands.back().bottom = y;
        else
            bands.push_back({y, y});
    }
    return bands;
}

// The scene bounds of each stroke of the page file.
inline QList<QRectF> storedStrokeBounds(const QString &path)
{
    // Strokes beside the text are stored relative to a point of it, placed by laying the text
    // out: with the page's own fonts, as the program does.
    static const QStringList fonts = loadTextFonts();
    QList<QRectF> bounds;
    Scene scene {scene::makeSceneHelpers};
    if (!PageIO::readSceneFile(path, scene, 0).success)
        return bounds;
    for (const auto &node : scene.tree().sortedNodes()) {
        for (const SceneItemPtr &item : node->items(SceneItem::Line)) {
            if (const SceneLineItem *line = asLineItem(item.get()))
                bounds.append(line->line.pointsBoundingRect().translated(node->origin()));
        }
    }
    return bounds;
}

} // namespace roadsteps

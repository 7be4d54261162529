// The items of a template file: groups, paths and texts, each read key by key in a fixed
// order, the first failure winning.

#include "templates/templateparser-impl.h"

#include "scene/text/scenetextitem.h"

#include <QFont>
#include <QFontMetrics>
#include <QJsonArray>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

namespace scene::templates {

namespace {

// "#RRGGBB" (opaque) or "#AARRGGBB"; a missing key gives the default, null transparent.
std::optional<std::uint32_t> readColor(const QJsonObject &object, QStringView key,
                                       std::uint32_t fallback, QString &error)
{
    // An absent key and a null differ: absent takes the caller's fallback, null gives 0, which
    // paths treat as no stroke or no fill.
    if (!object.contains(key))
        return fallback;
    const QJsonValue value = object.value(key);
    if (value.isNull())
        return 0u;
    if (!value.isString()) {
        error = QStringLiteral("invalid color, expected '#RRGGBB'-style string");
        return std::nullopt;
    }
    const QString text = value.toString();
    if (!text.startsWith(u'#')) {
        error = QStringLiteral("invalid color, trailing '#' expected");
        return std::nullopt;
    }
    if (text.size() != 7 && text.size() != 9) {
        error = QStringLiteral(
                    "invalid color, expected a string on the form '#RRGGBB' or '#AARRGGBB', "
                    "got='%1'")
                    .arg(text);
        return std::nullopt;
    }
    bool ok = false;
    const std::uint32_t number = text.mid(1).toUInt(&ok, 16);
    if (!ok) {
        error = QStringLiteral("invalid color; failed to convert from string");
        return std::nullopt;
    }
    // Six digits carry no alpha, so it is set to opaque: "#102030" becomes 0xFF102030, while
    // "#80102030" is kept as 0x80102030.
    return text.size() == 7 ? 0xFF000000u | number : number;
}

// A repeat count, or one of the codes for the open-ended directions.
std::int32_t repeatCount(const QJsonObject &repeat, QStringView axis,
                         const std::function<std::optional<double>(const QJsonValue &)> &evaluate)
{
    const QJsonValue value = repeat.value(axis);
    if (value.isString()) {
        const QString text = value.toString();
        // The direction words are tested before evaluation, which would otherwise look them up as
        // names. Each word counts on its own axis only, so "left" given for rows goes on to the
        // evaluator.
        if (text == u"infinite")
            return Repeat::Infinite;
        if (axis == u"rows" && text == u"up")
            return Repeat::Up;
        if (axis == u"rows" && text == u"down")
            return Repeat::Down;
        if (axis == u"columns" && text == u"left")
            return Repeat::Left;
        if (axis == u"columns" && text == u"right")
            return Repeat::Right;
        // A failed expression gives 0 here, which paints as one cell. The range test comes before
        // the cast because converting a double that int32 cannot hold is undefined.
        const std::optional<double> count = evaluate(value);
        // Truncated toward zero; what no int holds counts as nothing.
        if (!count || !(std::fabs(*count) < 2147483648.0))
            return 0;
        return static_cast<std::int32_t>(*count);
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // A JSON number has to be whole, unlike the result of an expression: 2.5 gives 0, but
        // "2.5" gives 2.
        if (number == std::trunc(number) && number >= std::numeric_limits<std::int32_t>::min()
            && number <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(number);
    }
    return 0;
}

// Takes the direction codes as one negative range whose lowest value is Repeat::Right; a new code
// below that would escape the minimum cell size check in parseGroup.
bool isOpen(std::int32_t count)
{
    return count < 0 && count >= Repeat::Right;
}

// How much one axis multiplies the cell count. Open-ended axes count as 1, since their extent
// depends on the visible area and is held down by the paint budget instead.
double finiteCells(std::int32_t count)
{
    return count >= 2 ? double(count) : 1.0;
}

} // namespace

Parser::Parsed Parser::parseItem(const QJsonObject &object, int depth)
{
    const QString type = object.value(u"type").toString();
    // Counts over the whole template, invisible items included, and before the item is read, so
    // the limit also bounds the parsing work.
    if (++m_items > kMaxItems) {
        fail(QStringLiteral("more than %1 items").arg(kMaxItems));
        return {};
    }
    Parsed parsed;
    if (type == u"group") {
        parsed = parseGroup(object, depth);
    } else if (type == u"path") {
        parsed = parsePath(object);
    } else if (type == u"text") {
        parsed = parseText(object);
    } else {
        fail(QStringLiteral("unknown item type"));
    }
    if (!parsed.ok) {
        // Each enclosing parseItem adds its own entry as the failure travels up, so the trail runs
        // from the innermost item outward; errorText() reverses it.
        m_trail.push_back({object.value(u"id").toString(), type});
        return {};
    }
    // Invisible items are parsed in full, then left out.
    auto item = std::const_pointer_cast<Item>(parsed.item);
    // parseGroup has already removed its own box from the scope, so a group's visible expression
    // sees the enclosing group as innermost parent, as its bounds do.
    if (!readVisible(object, *item))
        return {};
    if (!item->visible)
        return {true, nullptr};
    return parsed;
}

// Takes a bool or an expression; a missing key or a value of another type leaves the item's
// default. Returns false only when the expression fails, with the error set by numericValue.
bool Parser::readVisible(const QJsonObject &object, Item &item)
{
    const QJsonValue visible = object.value(u"visible");
    if (visible.isBool()) {
        item.visible = visible.toBool();
    } else if (visible.isString()) {
        const std::optional<double> value = numericValue(visible);
        if (!value)
            return false;
        // The margin absorbs rounding: "0.3 - 0.1 - 0.2" comes out near -3e-17 and counts as zero,
        // so the item is hidden.
        item.visible = std::fabs(*value) > 0.00001;
    }
    return true;
}

Parser::Parsed Parser::parseGroup(const QJsonObject &object, int depth)
{
    // Top-level items have depth 0, so 32 nested groups pass and the 33rd is refused. This also
    // bounds the recursion of Group::paint.
    if (depth >= kMaxGroupDepth) {
        fail(QStringLiteral("groups nested more than %1 deep").arg(kMaxGroupDepth));
        return {};
    }
    auto group = std::make_shared<Group>();
    group->id = object.value(u"id").toString();

    const QJsonObject repeat = object.value(u"repeat").toObject();
    // A repeat that is missing, empty or not an object leaves the group with one cell. With one
    // axis given, the other reads as 0 and also comes to a single row or column.
    if (!repeat.isEmpty()) {
        const auto evaluate = [this](const QJsonValue &value) { return numericValue(value); };
        group->repeat.enabled = true;
        group->repeat.rows = repeatCount(repeat, u"rows", evaluate);
        group->repeat.columns = repeatCount(repeat, u"columns", evaluate);
    }

    const QJsonObject box = object.value(u"boundingBox").toObject();
    // Replaces any message numericValue has set, so a bad expression in the box is reported as
    // invalid bounds.
    const auto invalidBounds = [this] {
        fail(QStringLiteral("missing or invalid bounds"));
        return Parsed {};
    };
    if (box.isEmpty())
        return invalidBounds();
    double values[4];
    const char16_t *keys[4] = {u"x", u"y", u"width", u"height"};
    // The four values are read before this group's box joins the scope, so names for the parent
    // refer to the enclosing group. Writing the test as a negated <= refuses NaN too.
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> value = numericValue(box.value(QStringView(keys[i])));
        if (!value || !(std::fabs(*value) <= kMaxCoordinate))
            return invalidBounds();
        values[i] = *value;
    }
    // Painting divides by both sizes to find the cells of an open-ended direction, so zero must
    // not get through.
    if (!(values[2] > 0) || !(values[3] > 0))
        return invalidBounds();
    group->bounds = QRectF(values[0], values[1], values[2], values[3]);

    const Repeat &r = group->repeat;
    if (r.enabled
        && ((isOpen(r.columns) && values[2] < kMinOpenCellSize)
            || (isOpen(r.rows) && values[3] < kMinOpenCellSize))) {
        fail(QStringLiteral("repeated cells smaller than %1 pixel").arg(kMinOpenCellSize));
        return {};
    }
    // Nested repeats multiply: a group of 100 by 50 inside nothing gives 5000 cells, and a child
    // group with 30 rows makes 150000, over the limit of 100000.
    const double cells
        = m_enclosingCells * (r.enabled ? finiteCells(r.rows) * finiteCells(r.columns) : 1.0);
    if (cells > kMaxRepeatedCells) {
        fail(QStringLiteral("more than %1 repeated cells").arg(kMaxRepeatedCells));
        return {};
    }

    const QJsonArray children = object.value(u"children").toArray();
    if (children.isEmpty()) {
        fail(QStringLiteral("missing or empty 'children' list"));
        return {};
    }
    // From here the children's expressions see this box as the innermost parent. The loop below
    // leaves by break and not by return, so the box and the cell count are taken back on failure
    // as well.
    m_scope->parents.append(group->bounds);
    const double outerCells = m_enclosingCells;
    m_enclosingCells = cells;
    bool ok = true;
    for (const QJsonValue &element : children) {
        Parsed child = parseItem(element.toObject(), depth + 1);
        if (!child.ok) {
            ok = false;
            break;
        }
        // An invisible child arrives with ok set and no item, and is skipped here.
        if (child.item)
            group->children.push_back(std::move(child.item));
    }
    m_enclosingCells = outerCells;
    m_scope->parents.removeLast();
    // A group with nothing visible in it fails, with no message of its own.
    if (!ok || group->children.empty())
        return {};
    return {true, group};
}

Parser::Parsed Parser::parsePath(const QJsonObject &object)
{
    const QJsonArray data = object.value(u"data").toArray();
    if (data.isEmpty()) {
        fail(QStringLiteral("path 'data' is empty or missing"));
        return {};
    }
    // The total runs over all paths of the template and is raised before the elements are read.
    m_pathElements += data.size();
    if (m_pathElements > kMaxPathElements) {
        fail(QStringLiteral("more than %1 path elements").arg(kMaxPathElements));
        return {};
    }
    auto path = std::make_shared<Path>();
    QChar command;
    QList<double> numbers;
    // Carries out the pending command with the numbers gathered for it. It runs when the next
    // command appears and once more after the loop: for M 0 0 L 10 0 Z, reading L performs the
    // move, reading Z draws the line, and the end closes the subpath.
    const auto apply = [&]() {
        const auto count = numbers.size();
        const auto wrong = [&](const char *form) {
            fail(QString::fromUtf8(form).arg(count));
            return false;
        };
        switch (command.unicode()) {
        case u'M':
            if (count != 2)
                return wrong("invalid moveTo (M) command in path data, %1 elements, expected 2");
            path->path.moveTo(numbers[0], numbers[1]);
            return true;
        case u'L':
            if (count != 2)
                return wrong("invalid lineTo (L) command in path data, %1 elements, expected 2");
            path->path.lineTo(numbers[0], numbers[1]);
            return true;
        case u'C':
            if (count != 6)
                return wrong("invalid cubicTo (C) command in path data, %1 elements, expected 6");
            path->path.cubicTo(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
                               numbers[5]);
            return true;
        // Only Z gets here, since the loop accepts no command letters but M, L, C and Z.
        default:
            path->path.closeSubpath();
            if (count != 0)
                return wrong("invalid close (Z) command in path data, %1 elements, expected none");
            return true;
        }
    };
    for (const QJsonValue &element : data) {
        const QString text = element.isString() ? element.toString() : QString();
        // A string of exactly one of these capitals is a command; other strings are evaluated as
        // expressions. A constant named M can therefore not stand alone as a coordinate.
        if (text.size() == 1 && QStringView(u"MLCZ").contains(text[0])) {
            // Numbers before the first command count with it.
            if (!command.isNull()) {
                if (!apply())
                    return {};
                numbers.clear();
            }
            command = text[0];
            continue;
        }
        const std::optional<double> number = numericValue(element);
        if (!number)
            return {};
        numbers.append(*number);
    }
    // Data without any command letter skips this and leaves the path empty.
    if (!command.isNull() && !apply())
        return {};

    const QJsonValue antialiasing = object.value(u"antialiasing");
    path->antialiasing = antialiasing.isBool() ? antialiasing.toBool() : true;
    QString colorError;
    const std::optional<std::uint32_t> stroke
        = readColor(object, u"strokeColor", 0xFF000000u, colorError);
    const std::optional<std::uint32_t> fill = readColor(object, u"fillColor", 0u, colorError);
    if (!stroke || !fill) {
        fail(colorError);
        return {};
    }
    path->strokeColor = *stroke;
    path->fillColor = *fill;
    const QJsonValue width = object.value(u"strokeWidth");
    // Expressions are not evaluated for the width: a string counts as 0, the same as a missing
    // key. Together with the default colors, 0 selects the default style in Path::paint.
    path->strokeWidth = width.isDouble() && std::isfinite(width.toDouble())
        ? static_cast<float>(width.toDouble())
        : 0.0f;
    // Uses the same test as Path::paint, where a color of 0 means no pen or no brush.
    if (path->strokeColor == 0 && path->fillColor == 0) {
        fail(QStringLiteral(
            "illegal combination of 'strokeColor' and 'fillColor', path is fully invisible"));
        return {};
    }
    path->id = object.value(u"id").toString();
    return {true, path};
}

Parser::Parsed Parser::parseText(const QJsonObject &object)
{
    auto text = std::make_shared<Text>();
    // A value that is not a string converts to an empty one and is refused below.
    text->text = object.value(u"text").toString();
    if (text->text.isEmpty()) {
        fail(QStringLiteral("'text' property cannot be empty"));
        return {};
    }
    const QJsonValue size = object.value(u"fontSize");
    const double fontSize = size.isDouble() ? size.toDouble() : 0;
    // Whole pixels from 1 to 4096 pass; 12.5 is refused, and so is a string, which was read as 0
    // above. The cast below relies on this range.
    if (!(fontSize > 0) || fontSize != std::trunc(fontSize) || fontSize > kMaxFontSize) {
        fail(QStringLiteral("'fontSize' must be a positive value"));
        return {};
    }
    text->fontSize = static_cast<std::int32_t>(fontSize);
    QString colorError;
    const std::optional<std::uint32_t> color = readColor(object, u"color", 0xFF000000u, colorError);
    if (!color) {
        fail(colorError);
        return {};
    }
    text->color = *color;
    const QJsonValue position = object.value(u"position");
    if (!position.isObject()) {
        fail(QStringLiteral("'position' is empty or missing"));
        return {};
    }
    QString flagError;
    // A missing key means false. Any other value that is not a bool, null included, is an error,
    // noted in flagError because the lambda has to return a bool.
    const auto flag = [&object, &flagError](QStringView key) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isBool())
            return value.toBool(false);
        flagError = QStringLiteral("boolean value expected, got='%1'").arg(value.toString());
        return false;
    };
    text->bold = flag(u"bold");
    text->italic = flag(u"italic");
    if (!flagError.isEmpty()) {
        fail(flagError);
        return {};
    }

    QFont font;
    font.setPixelSize(text->fontSize);
    font.setWeight(text->bold ? QFont::Bold : QFont::Normal);
    font.setItalic(text->italic);
    {
        // Font engines are shared with the painting of page text on other threads.
        const std::lock_guard lock(scene::textRenderingMutex);
        // Measured before the position is read, because x and y may be written in terms of the
        // text's size. Pixel size, weight and slant have to be known by now.
        m_scope->textSize = QFontMetrics(font).boundingRect(text->text).size();
    }
    const QJsonObject at = position.toObject();
    const std::optional<double> x = numericValue(at.value(u"x"));
    // With x failed, y is not evaluated, so the message about x is the one that stays.
    const std::optional<double> y = x ? numericValue(at.value(u"y")) : std::nullopt;
    // Cleared before the check, so that the size cannot reach the expressions of later items or
    // this item's visible key.
    m_scope->textSize.reset();
    if (!x || !y)
        return {};
    text->x = *x;
    text->y = *y;

    const QJsonValue rotation = object.value(u"rotation");
    // Takes a plain number in degrees, both 360 and -360 included; an expression string counts as
    // 0.
    text->rotation = rotation.isDouble() ? rotation.toDouble() : 0;
    if (text->rotation > 360 || text->rotation < -360) {
        fail(QStringLiteral("'rotate' must be within +/- 0-360 degrees."));
        return {};
    }
    text->id = object.value(u"id").toString();
    return {true, text};
}

} // namespace scene::templates

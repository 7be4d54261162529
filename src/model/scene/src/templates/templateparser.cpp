/*
 * Turns the bytes of a JSON template into a Root tree. parse() checks metrics, size and version,
 * then reads the constants and after them the items, whose expressions may use those constants.
 * numericValue() is the shared way from a JSON value to a number and runs an Evaluator over the
 * parser's Scope. Failures are stored by fail() and passed up as false or an empty result, and
 * errorText() joins the message with the trail of items that led to it.
 */
#include "templates/templateparser-impl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace scene::templates {

bool PageMetrics::operator==(const PageMetrics &other) const
{
    // The tolerance is relative, one part in 10^12 of the smaller value: 1000 matches
    // 1000.0000000001 but not 1000.00000001. Zero matches only zero, and NaN matches nothing.
    const auto same = [](double a, double b) {
        return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
    };
    return same(templateSize.width(), other.templateSize.width())
        && same(templateSize.height(), other.templateSize.height())
        && same(paperRect.x(), other.paperRect.x()) && same(paperRect.y(), other.paperRect.y())
        && same(paperRect.width(), other.paperRect.width())
        && same(paperRect.height(), other.paperRect.height())
        && same(physicalDpi, other.physicalDpi);
}

// The scope keeps a reference, so it is given the member; the parameter would be gone once the
// constructor returns.
Parser::Parser(PageMetrics metrics)
    : m_metrics(metrics), m_scope(std::make_unique<Scope>(m_metrics))
{ }

// Defined here, where Scope is a complete type, as unique_ptr needs to delete it.
Parser::~Parser() = default;

// Always returns false, so that functions returning bool can write return fail(...). A later
// message replaces an earlier one.
bool Parser::fail(const QString &message)
{
    m_error = message;
    return false;
}

// Sets the error itself when it returns nothing, so callers can just pass the failure on.
std::optional<double> Parser::numericValue(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString()) {
        fail(QStringLiteral("invalid number"));
        return std::nullopt;
    }
    Evaluator evaluator(*m_scope, value.toString());
    const std::optional<double> result = evaluator.evaluate();
    if (!result)
        fail(QStringLiteral("failed to parse expression '%1': %2")
                 .arg(value.toString(), evaluator.error()));
    return result;
}

bool Parser::parse(const QByteArray &bytes)
{
    // Negated comparisons refuse NaN as well as zero and negative values.
    if (!(m_metrics.physicalDpi > 0))
        return fail(QStringLiteral("invalid 'physicalDpi' in metrics, must be positive"));
    if (!(m_metrics.templateSize.width() > 0) || !(m_metrics.templateSize.height() > 0))
        return fail(QStringLiteral(
            "invalid 'templateSize' in metrics, both width and height must be a positive number"));
    if (bytes.isEmpty())
        return fail(QStringLiteral("no input"));
    if (bytes.size() > kMaxTemplateFileSize)
        return fail(QStringLiteral("template larger than %1 bytes").arg(kMaxTemplateFileSize));

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(
            QStringLiteral("json parse error: %1\n%2").arg(error.offset).arg(error.errorString()));
    // A top level that is not an object gives an empty one here and then fails the version check.
    const QJsonObject top = document.object();

    const QJsonValue version = top.value(u"formatVersion");
    if (!version.isDouble() || version.toDouble() != 1.0)
        return fail(QStringLiteral("incompatible version"));
    if (!parseConstants(top))
        return false;
    const QJsonValue items = top.value(u"items");
    if (!items.isArray())
        return fail(QStringLiteral("missing 'items' array"));

    // Built aside and stored in m_root at the end, so a failed parse does not leave a partial tree
    // there. Unlike a group, a root without visible children is accepted.
    auto root = std::make_shared<Root>();
    root->id = QStringLiteral("Root");
    root->templateSize = m_metrics.templateSize;
    for (const QJsonValue &element : items.toArray()) {
        Parsed parsed = parseItem(element.toObject(), 0);
        if (!parsed.ok)
            return false;
        if (parsed.item)
            root->children.push_back(std::move(parsed.item));
    }
    m_root = std::move(root);
    return true;
}

bool Parser::parseConstants(const QJsonObject &document)
{
    if (!document.contains(u"constants"))
        return true;
    const QJsonValue constants = document.value(u"constants");
    if (!constants.isArray())
        return fail(QStringLiteral("'constants' object is not an array"));
    for (const QJsonValue &element : constants.toArray()) {
        if (!element.isObject())
            return fail(QStringLiteral("value in 'constants' array is not an object"));
        const QJsonObject pair = element.toObject();
        if (pair.size() != 1)
            return fail(QStringLiteral("value in 'constants' array should be an object with a "
                                       "single 'key': 'value' pair"));
        // Constants are read in array order and may use earlier ones: [{"a": 10}, {"b": "a * 2"}]
        // gives b = 20. A repeated name takes the later value.
        const std::optional<double> value = numericValue(pair.begin().value());
        if (!value)
            return false;
        m_scope->constants.insert(pair.begin().key(), *value);
    }
    return true;
}

QString Parser::errorText() const
{
    // A failure without a message, such as a group with nothing visible in it, gives an empty text
    // even though the trail has entries.
    if (m_error.isEmpty())
        return {};
    QString text = QStringLiteral("error: %1\n").arg(m_error);
    // Backwards, so the outermost item comes first: a text without id in group g1 gives
    // [group]:g1, then [text]:n/a.
    for (auto it = m_trail.rbegin(); it != m_trail.rend(); ++it) {
        text += QStringLiteral("[%1]:%2\n")
                    .arg(it->type.isEmpty() ? QStringLiteral("unknown") : it->type,
                         it->id.isEmpty() ? QStringLiteral("n/a") : it->id);
    }
    return text;
}

} // namespace scene::templates

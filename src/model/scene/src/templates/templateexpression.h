#pragma once

// The expressions of page templates: numbers, names, + - * /, unary signs, parentheses and
// one conditional per level (a == b, != , >, <, joined by && and ||, then ? :). They are
// read once, left to right, without a token list; the first error ends the evaluation.

#include "scene/templates/pagetemplate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

namespace scene::templates {

// The names an expression can use at one place of the template.
class Scope
{
public:
    explicit Scope(const PageMetrics &metrics) : m_metrics(metrics) { }

    std::optional<double> lookup(const QString &name) const;

    QHash<QString, double> constants;
    // The innermost group whose children are being read is last.
    QList<QRectF> parents;
    // While a text item's position is read.
    std::optional<QSize> textSize;

private:
    const PageMetrics &m_metrics;
};

// Deeper nesting of parentheses and signs than this is refused rather than risking the
// stack.
inline constexpr int kMaxExpressionDepth = 64;

class Evaluator
{
public:
    Evaluator(const Scope &scope, const QString &text) : m_scope(scope), m_text(text.toUtf8()) { }

    // The value, or nothing with error() set.
    std::optional<double> evaluate();
    const QString &error() const { return m_error; }

private:
    char peek(int ahead = 0) const;
    void skipWhitespace();
    bool failed() const { return !m_error.isEmpty(); }
    double fail(const char *message);
    bool illegalOperandStart() const;
    double value();
    bool orChain(double left);
    bool andChain(double left);
    bool comparison(double left);
    double sum();
    double product();
    double unary();
    double primary();

    const Scope &m_scope;
    const QByteArray m_text;
    int m_position = 0;
    int m_depth = 0;
    QString m_error;
};

} // namespace scene::templates

/*
 * Evaluates a formula by recursive descent, straight to a number and without building a tree.
 * value() reads a sum or a comparison with a ternary, sum() reads products, product() reads signed
 * or bracketed operands, and primary() reads numbers and names, which Scope resolves. All of them
 * move m_position forward over the same text. A failure is noted in m_error and returns 0, so the
 * number alone says nothing and failed() has to be asked.
 */
#include "templates/templateexpression.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace scene::templates {

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<double> Scope::lookup(const QString &name) const
{
    // The parent names refer to the last rectangle in parents and have a value only inside a
    // group.
    const bool inGroup = !parents.isEmpty();
    const QRectF parent = inGroup ? parents.back() : QRectF();
    // A built-in name that is unavailable here gives nothing: a constant of that name is
    // stored but never used.
    if (name == u"templateWidth")
        return m_metrics.templateSize.width();
    if (name == u"templateHeight")
        return m_metrics.templateSize.height();
    if (name == u"parentWidth")
        return inGroup ? std::optional(parent.width()) : std::nullopt;
    if (name == u"parentHeight")
        return inGroup ? std::optional(parent.height()) : std::nullopt;
    if (name == u"parentX")
        return inGroup ? std::optional(parent.x()) : std::nullopt;
    if (name == u"parentY")
        return inGroup ? std::optional(parent.y()) : std::nullopt;
    if (name == u"physicalDpi")
        return m_metrics.physicalDpi;
    // 227, the scene's own resolution, while templates are laid out for 226.
    if (name == u"pixelRatio")
        return m_metrics.physicalDpi / 227.0;
    // Half the template width moves x from the scene, with 0 in the middle, to the template, with
    // 0 at the left: width 1404 and a paper starting at -936 give 702 - 936 = -234.
    if (name == u"paperOriginX")
        return m_metrics.templateSize.width() * 0.5 + m_metrics.paperRect.x();
    if (name == u"paperOriginY")
        return m_metrics.paperRect.y();
    if (name == u"paperWidth")
        return m_metrics.paperRect.width();
    if (name == u"paperHeight")
        return m_metrics.paperRect.height();
    if (name == u"textWidth")
        return textSize ? std::optional(double(textSize->width())) : std::nullopt;
    const auto found = constants.constFind(name);
    if (found != constants.cend())
        return *found;
    return std::nullopt;
}

// Past the end this gives a zero character, so the callers can compare without testing the length.
char Evaluator::peek(int ahead) const
{
    const int at = m_position + ahead;
    return at < m_text.size() ? m_text[at] : '\0';
}

void Evaluator::skipWhitespace()
{
    while (m_position < m_text.size() && isWhitespace(m_text[m_position]))
        ++m_position;
}

double Evaluator::fail(const char *message)
{
    // The first error is kept, since later ones only follow from it. The returned 0 lets callers
    // write return fail(...), and fail(...) != 0 yields false where a bool is needed.
    if (m_error.isEmpty())
        m_error = QString::fromUtf8(message);
    return 0;
}

bool Evaluator::illegalOperandStart() const
{
    const char c = peek();
    return c == '&' || c == '|' || c == '?' || c == ':';
}

std::optional<double> Evaluator::evaluate()
{
    const double result = value();
    // Text left over is an error: in "1 2" the value ends before the 2.
    if (!failed() && m_position != m_text.size())
        fail("illegal expression");
    if (failed())
        return std::nullopt;
    return result;
}

double Evaluator::value()
{
    const double left = sum();
    if (failed())
        return 0;
    const char c = peek();
    if (c != '=' && c != '!' && c != '>' && c != '<')
        return left;
    const bool condition = orChain(left);
    if (failed())
        return 0;
    if (peek() != '?')
        return fail("missing '?' in ternary operator");
    ++m_position;
    // A branch is a sum, so a ternary inside it needs brackets, as in 3 > 2 ? (1 > 2 ? 5 : 6) : 7,
    // which gives 6.
    const double whenTrue = sum();
    if (failed())
        return 0;
    if (peek() != ':')
        return fail("missing ':' in ternary operator");
    ++m_position;
    // Both branches are read, so an error in either fails the whole.
    const double whenFalse = sum();
    if (failed())
        return 0;
    return condition ? whenTrue : whenFalse;
}

// The first operand is already read. Each side of || is a whole andChain(), which makes && bind
// tighter: 2 > 1 || 1 > 2 && 1 > 3 holds.
bool Evaluator::orChain(double left)
{
    bool holds = andChain(left);
    while (!failed() && peek() == '|') {
        if (peek(1) != '|')
            return fail("missing '|' in OR operator") != 0;
        m_position += 2;
        skipWhitespace();
        if (illegalOperandStart())
            return fail("illegal expression") != 0;
        const double next = sum();
        if (failed())
            return false;
        // andChain() stands first because it must run even if holds is already true: it moves
        // m_position over the text.
        holds = andChain(next) || holds;
    }
    return holds;
}

bool Evaluator::andChain(double left)
{
    bool holds = comparison(left);
    while (!failed() && peek() == '&') {
        if (peek(1) != '&')
            return fail("missing '&' in AND operator") != 0;
        m_position += 2;
        skipWhitespace();
        if (illegalOperandStart())
            return fail("illegal expression") != 0;
        const double next = sum();
        if (failed())
            return false;
        holds = comparison(next) && holds;
    }
    return holds;
}

bool Evaluator::comparison(double left)
{
    enum { Equal, NotEqual, Greater, Less } op;
    if (peek() == '=' && peek(1) == '=') {
        op = Equal;
        m_position += 2;
    } else if (peek() == '!' && peek(1) == '=') {
        op = NotEqual;
        m_position += 2;
    } else if (peek() == '>') {
        // Only one character is taken, so >= fails: sum() then meets the '=' and finds no number.
        op = Greater;
        ++m_position;
    } else if (peek() == '<') {
        op = Less;
        ++m_position;
    } else {
        return fail("unsupported condition in operator") != 0;
    }
    const double right = sum();
    if (failed())
        return false;
    switch (op) {
    case Equal:
        return left == right;
    case NotEqual:
        return left != right;
    case Greater:
        return left > right;
    case Less:
        return left < right;
    }
    return false;
}

double Evaluator::sum()
{
    skipWhitespace();
    if (illegalOperandStart())
        return fail("illegal expression");
    double result = product();
    while (!failed()) {
        // The blanks are skipped before the loop ends as well, so that callers find the next sign
        // right at m_position.
        skipWhitespace();
        if (m_position >= m_text.size())
            break;
        const char op = peek();
        if (op != '+' && op != '-')
            break;
        ++m_position;
        const double next = product();
        result = op == '+' ? result + next : result - next;
    }
    return failed() ? 0 : result;
}

double Evaluator::product()
{
    double result = unary();
    while (!failed()) {
        if (m_position >= m_text.size())
            break;
        skipWhitespace();
        const char op = peek();
        if (op != '*' && op != '/')
            break;
        ++m_position;
        skipWhitespace();
        const double next = unary();
        if (failed())
            break;
        if (op == '/') {
            // A zero divisor is an error here and does not give an infinity.
            if (next == 0)
                return fail("division by zero");
            result /= next;
        } else {
            result *= next;
        }
    }
    return failed() ? 0 : result;
}

double Evaluator::unary()
{
    skipWhitespace();
    const char c = peek();
    if (c != '+' && c != '-' && c != '(')
        return primary();
    // Signs and brackets are the places where the parser calls itself, so counting them bounds the
    // stack for inputs such as a long row of '('.
    if (++m_depth > kMaxExpressionDepth)
        return fail("expression nested too deeply");
    double result = 0;
    ++m_position;
    if (c == '(') {
        // value() and not sum(), so a ternary may stand in brackets.
        result = value();
        if (!failed() && peek() != ')')
            fail("mismatched parenthesis");
        else if (!failed())
            ++m_position;
    } else {
        result = unary();
        if (c == '-')
            result = -result;
    }
    --m_depth;
    return failed() ? 0 : result;
}

double Evaluator::primary()
{
    skipWhitespace();
    const char c = peek();
    const int start = m_position;
    if (isLetter(c)) {
        while (isLetter(peek()) || isDigit(peek()) || peek() == '_')
            ++m_position;
        const QString name = QString::fromUtf8(m_text.mid(start, m_position - start));
        const std::optional<double> found = m_scope.lookup(name);
        if (!found) {
            m_error = QStringLiteral("unknown constant: '%1'").arg(name);
            return 0;
        }
        return *found;
    }
    if (isDigit(c) || c == '.') {
        int dots = 0;
        bool digits = false;
        // Takes digits and dots only: ".5" and "5." pass, "1.2.3" and "." fail, and in "1e5" the
        // number ends before the e, which evaluate() then refuses.
        while (isDigit(peek()) || peek() == '.') {
            dots += peek() == '.';
            digits = digits || isDigit(peek());
            ++m_position;
        }
        if (dots > 1)
            return fail("invalid number");
        if (!digits)
            return fail("invalid stod argument");
        // The copy ends where the digits end, so strtod cannot read on into the text behind.
        const std::string run(m_text.constData() + start, std::size_t(m_position - start));
        // strtod sets errno only on failure, so an old ERANGE has to be cleared first.
        errno = 0;
        const double result = std::strtod(run.c_str(), nullptr);
        if (errno == ERANGE)
            return fail("stod argument out of range");
        return result;
    }
    return fail("invalid number");
}

} // namespace scene::templates

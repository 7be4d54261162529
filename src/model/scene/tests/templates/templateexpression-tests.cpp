/*
 * Checks the arithmetic language of template files: each case evaluates one expression in a scope
 * with page metrics and a few constants, and expects either a number or an exact error text. The
 * cases fix precedence, the ternary operator, name lookup and the limit on nesting. A separate
 * test asks the scope directly for the parent, text and paper names.
 */
#include "templates/templateexpression.h"

#include <gtest/gtest.h>

#include <string>

namespace templateexpressiontests {

using scene::templates::Evaluator;
using scene::templates::PageMetrics;
using scene::templates::Scope;

// Holds bare pointers, so the texts must outlive the tests: literals do, and so do the long
// strings defined below at namespace scope.
struct ExpressionCase
{
    const char *expression;
    // Compared when error is empty.
    double value;
    // Empty means that evaluation must succeed; otherwise value is ignored and the text must match
    // exactly.
    const char *error;
};

void PrintTo(const ExpressionCase &c, std::ostream *out)
{
    *out << '"' << c.expression << '"';
}

class TemplateExpression : public testing::TestWithParam<ExpressionCase>
{
public:
    // The default page, as the renderer asks for it.
    PageMetrics metrics {QSizeF(1404, 1872), QRectF(-936, 0, 1872, 1404), 226};
};

TEST_P(TemplateExpression, Evaluates)
{
    const ExpressionCase &c = GetParam();
    Scope scope(metrics);
    scope.constants.insert(QStringLiteral("a"), 2);
    scope.constants.insert(QStringLiteral("big_1"), 10);
    // A decoy: no group is open, so parentWidth must be reported as unknown and not resolve to 99.
    scope.constants.insert(QStringLiteral("parentWidth"), 99);
    Evaluator evaluator(scope, QString::fromUtf8(c.expression));
    const std::optional<double> value = evaluator.evaluate();
    if (*c.error == 0) {
        ASSERT_TRUE(value.has_value()) << evaluator.error().toStdString();
        EXPECT_DOUBLE_EQ(*value, c.value);
    } else {
        EXPECT_FALSE(value.has_value());
        EXPECT_EQ(evaluator.error().toStdString(), c.error);
    }
}

// Together with kNested this brackets the limit: 60 parentheses still evaluate, 70 are refused.
const std::string kDeep = std::string(70, '(') + "1" + std::string(70, ')');
// Signs recurse without any parenthesis, so they have to count towards the same limit.
const std::string kManySigns = std::string(200, '-') + "1";
const std::string kNested = std::string(60, '(') + "1" + std::string(60, ')');

// The else branch takes the whole remaining sum: "1 < 0 ? 2 : 3 + 4" gives 7, and with 1 > 0 it
// gives 2. Comparisons serve only as a ternary's condition, so "(1 > 0) ? 1 : 2" fails inside the
// parentheses. There is no ">=": after ">" the "=" is read as a bad number. Two-character
// operators may not contain a space, and "1e3" stops at the e since exponents are not supported.
// paperOriginX is -234, (1404 - 1872) / 2, and not the paper rectangle's own x of -936.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateExpression,
    testing::Values(
        ExpressionCase {"  12  ", 12, ""}, ExpressionCase {"7 / 2", 3.5, ""},
        ExpressionCase {"2 * -3", -6, ""}, ExpressionCase {"-(1 + 2)", -3, ""},
        ExpressionCase {"2 - -3", 5, ""}, ExpressionCase {"1 + 2 * 3 - 4 / 2", 5, ""},
        ExpressionCase {"1 / 0", 0, "division by zero"},
        ExpressionCase {"1 / (2 - 2)", 0, "division by zero"},
        ExpressionCase {"", 0, "invalid number"}, ExpressionCase {"1.2.3", 0, "invalid number"},
        ExpressionCase {".", 0, "invalid stod argument"}, ExpressionCase {"1.", 1, ""},
        ExpressionCase {".5", 0.5, ""}, ExpressionCase {"(1", 0, "mismatched parenthesis"},
        ExpressionCase {"1)", 0, "illegal expression"}, ExpressionCase {"1 +", 0, "invalid number"},
        ExpressionCase {"1 < 2 && 2 < 1 ? 5 : 6", 6, ""},
        ExpressionCase {"1 < 2 || 2 < 1 ? 5 : 6", 5, ""},
        ExpressionCase {"1 > 0 ? 2 : 3 + 4", 2, ""}, ExpressionCase {"1 < 0 ? 2 : 3 + 4", 7, ""},
        ExpressionCase {"1 == 1 ? 1 : 0", 1, ""}, ExpressionCase {"1 != 1 ? 1 : 0", 0, ""},
        ExpressionCase {"a > 1 ? (a > 5 ? 1 : 2) : 3", 2, ""},
        ExpressionCase {"1 >= 0 ? 1 : 0", 0, "invalid number"},
        ExpressionCase {"1 > 0", 0, "missing '?' in ternary operator"},
        ExpressionCase {"1 > 0 ? 1", 0, "missing ':' in ternary operator"},
        ExpressionCase {"(1 > 0) ? 1 : 2", 0, "missing '?' in ternary operator"},
        ExpressionCase {"1 = = 1 ? 1 : 0", 0, "unsupported condition in operator"},
        ExpressionCase {"1 > 0 & & 1 > 0 ? 1 : 0", 0, "missing '&' in AND operator"},
        ExpressionCase {"1 > 0 | 1 ? 1 : 0", 0, "missing '|' in OR operator"},
        ExpressionCase {"1e3", 0, "illegal expression"},
        ExpressionCase {"? 2", 0, "illegal expression"},
        ExpressionCase {"nothing", 0, "unknown constant: 'nothing'"},
        ExpressionCase {"big_1 * a", 20, ""}, ExpressionCase {"_a", 0, "invalid number"},
        ExpressionCase {"1"
                        "00000000000000000000000000000000000000000000000000000000000000000000"
                        "00000000000000000000000000000000000000000000000000000000000000000000"
                        "00000000000000000000000000000000000000000000000000000000000000000000"
                        "00000000000000000000000000000000000000000000000000000000000000000000"
                        "00000000000000000000000000000000000000000000",
                        0, "stod argument out of range"},
        // Built-in names win over constants of the same name; parent names need a group.
        ExpressionCase {"parentWidth", 0, "unknown constant: 'parentWidth'"},
        ExpressionCase {"textWidth", 0, "unknown constant: 'textWidth'"},
        ExpressionCase {"paperOriginX", -234, ""}, ExpressionCase {"pixelRatio", 226.0 / 227.0, ""},
        ExpressionCase {"templateWidth / 2 - templateHeight / 2", -234, ""},
        // Bounded nesting: refused instead of running out of stack.
        ExpressionCase {kNested.c_str(), 1, ""},
        ExpressionCase {kDeep.c_str(), 0, "expression nested too deeply"},
        ExpressionCase {kManySigns.c_str(), 0, "expression nested too deeply"}));

// Two parents with different values in every field, so an answer from the outer group, or from the
// wrong field, can't pass.
TEST(TemplateScope, ParentNamesDescribeTheInnermostGroup)
{
    const PageMetrics metrics {QSizeF(1404, 1872), QRectF(-936, 0, 1872, 1404), 226};
    Scope scope(metrics);
    scope.parents.append(QRectF(1, 2, 3, 4));
    scope.parents.append(QRectF(10, 20, 30, 40));
    EXPECT_EQ(scope.lookup(QStringLiteral("parentX")), 10);
    EXPECT_EQ(scope.lookup(QStringLiteral("parentY")), 20);
    EXPECT_EQ(scope.lookup(QStringLiteral("parentWidth")), 30);
    EXPECT_EQ(scope.lookup(QStringLiteral("parentHeight")), 40);
    // Only with a text size set does textWidth resolve; the cases above, which set none, get an
    // unknown constant.
    scope.textSize = QSize(77, 12);
    EXPECT_EQ(scope.lookup(QStringLiteral("textWidth")), 77);
    EXPECT_EQ(scope.lookup(QStringLiteral("paperWidth")), 1872);
    EXPECT_EQ(scope.lookup(QStringLiteral("paperHeight")), 1404);
    EXPECT_EQ(scope.lookup(QStringLiteral("paperOriginY")), 0);
    EXPECT_EQ(scope.lookup(QStringLiteral("physicalDpi")), 226);
}

} // namespace templateexpressiontests

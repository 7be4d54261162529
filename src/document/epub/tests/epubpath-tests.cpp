/*
 * Runs pairs of a base folder and a link through epub::resolveBookPath and compares each result
 * with the path, or the refusal, its row expects.
 */
#include "epub/epubpath.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct PathCase
{
    const char *name;
    QString base;
    QString href;
    // No value means the link must be refused, which is not the same as an empty path.
    std::optional<QString> expected;
};

TEST(EpubPath, ResolvesInsideTheBookAndRefusesTheRest)
{
    // Climbing out is refused even if the path returns: from OEBPS/ the first ".." reaches the
    // root and the second leaves it, so "../../OEBPS/a" gives nothing.
    const std::vector<PathCase> cases {
        {"sibling", "OEBPS/", "Text/ch1.xhtml", QStringLiteral("OEBPS/Text/ch1.xhtml")},
        {"up one", "OEBPS/", "../images/a.png", QStringLiteral("images/a.png")},
        {"root", "", "ch1.xhtml", QStringLiteral("ch1.xhtml")},
        {"dot parts", "OEBPS/", "./a/../b.css", QStringLiteral("OEBPS/b.css")},
        {"fragment kept", "OEBPS/", "../Text/ch1.xhtml#s2", QStringLiteral("Text/ch1.xhtml#s2")},
        {"empty fragment dropped", "", "ch1.xhtml#", QStringLiteral("ch1.xhtml")},
        {"above the root", "OEBPS/", "../../etc/passwd", std::nullopt},
        {"above from root", "", "../secret", std::nullopt},
        {"absolute", "", "/etc/passwd", std::nullopt},
        {"climbs back in", "OEBPS/", "../../OEBPS/a", std::nullopt},
        {"backslash", "", "..\\secret", std::nullopt},
        {"drive", "", "C:secret", std::nullopt},
        {"nul", "", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), std::nullopt},
        {"only a folder", "OEBPS/", "..", std::nullopt},
    };
    for (const PathCase &row : cases) {
        // A mismatch does not stop the loop, so later rows still run.
        EXPECT_EQ(epub::resolveBookPath(row.base, row.href), row.expected)
            << row.name << ": " << row.base.toStdString() << " + " << row.href.toStdString();
    }
}

} // namespace

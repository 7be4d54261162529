// The fonts that tests draw with are the same on every machine: a font that the machine has
// beyond the project's packages is never drawn with. Here the page sans family stands for
// such a font, put in the user's font folder, which fontconfig's own configuration reads:
// before the tests had a configuration of their own, every QML test that does not load the
// page fonts drew "Corvantine Sans" with it (or with a desktop's Noto Sans) instead of the
// DejaVu Sans of its reference picture. A child process looks, since fontconfig reads the
// folders once per process.

#include "testsupport/child-process.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TestFonts, AFontThatOnlyTheMachineHasIsNotDrawnWith)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString data = scratch.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/fonts")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":CorvantineSans-Regular.ttf"),
                            data + QStringLiteral("/fonts/CorvantineSans-Regular.ttf")));

    auto child = qztest::startChildTest(
        QStringLiteral("TestFontsChild.DISABLED_FamiliesResolveToTheProjectsFonts"), scratch.path(),
        {{QStringLiteral("XDG_DATA_HOME"), data}});
    ASSERT_TRUE(child->waitForFinished(60000));
    const QByteArray output = child->readAllStandardOutput();
    EXPECT_EQ(child->exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(TestFontsChild, DISABLED_FamiliesResolveToTheProjectsFonts)
{
    EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("Corvantine Sans")));
    const struct
    {
        const char *asked;
        const char *drawn;
    } rows[] = {
        {"Corvantine Sans", "DejaVu Sans"},
        {"sans-serif", "DejaVu Sans"},
        {"serif", "DejaVu Serif"},
        {"monospace", "DejaVu Sans Mono"},
        {"Lato", "Lato"},
        {"Liberation Serif", "Liberation Serif"},
        {"EB Garamond", "EB Garamond"},
        {"FontAwesome", "FontAwesome"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.asked);
        QFont font(QString::fromLatin1(row.asked));
        EXPECT_EQ(QFontInfo(font).family().toStdString(), row.drawn);
    }
}

} // namespace

/*
 * Checks the page fonts at three stages: the list of files, the bytes in the compiled-in resource,
 * and what Qt's font database makes of them. The list and resource tests need no loaded fonts. The
 * tests that ask Qt for a font or its styles first run the once-per-process load, so the tests can
 * run alone or in another order.
 */
#include "text/pagefonts-test-support.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(PageFontsTest, TextFontFilesAreTheTwelveLoadedFilesInOrder)
{
    // QStringList equality compares position by position, so a reordered list fails just as a
    // missing file does.
    const QStringList expected = {
        ":CorvantineSerifSmall-Regular.ttf",   ":CorvantineSerifSmall-RegularItalic.ttf",
        ":CorvantineSerifSmall-Bold.ttf",      ":CorvantineSerifSmall-BoldItalic.ttf",
        ":CorvantineSans-Light.ttf",           ":CorvantineSans-Medium.ttf",
        ":CorvantineSans-Regular.ttf",         ":CorvantineSans-Bold.ttf",
        ":CorvantineSans-BoldItalic.ttf",      ":CorvantineSans-ExtraBold.ttf",
        ":CorvantineSans-ExtraBoldItalic.ttf", ":CorvantineSans-RegularItalic.ttf",
    };
    EXPECT_EQ(textFontFiles(), expected);
    // A second call must give the same list, so that calling it adds nothing to an earlier result.
    EXPECT_EQ(textFontFiles(), textFontFiles());
}

// The resource registers itself before main, and the italics that are never loaded are in
// it all the same.
TEST(PageFontsTest, EveryFontFileOpensFromTheResource)
{
    QStringList paths = textFontFiles();
    paths << ":CorvantineSans-LightItalic.ttf"
          << ":CorvantineSans-MediumItalic.ttf";
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        // Stops at the first file that does not open, since reading from it would give an empty
        // array and a misleading second failure.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Every TrueType file starts with the sfnt version 1.0.
        EXPECT_EQ(file.read(4), QByteArray("\x00\x01\x00\x00", 4));
    }
}

TEST(PageFontsTest, FamiliesResolveToTheResourceFontsInEveryLoadedStyle)
{
    ensureTextFontsLoaded();
    struct Row
    {
        QLatin1String family;
        QFont::Weight weight;
        bool italic;
    };
    // One row for each loaded file, in the order of the file list.
    const std::vector<Row> rows = {
        {kTextSerifFamily, QFont::Normal, false},  {kTextSerifFamily, QFont::Normal, true},
        {kTextSerifFamily, QFont::Bold, false},    {kTextSerifFamily, QFont::Bold, true},
        {kTextSansFamily, QFont::Light, false},    {kTextSansFamily, QFont::Medium, false},
        {kTextSansFamily, QFont::Normal, false},   {kTextSansFamily, QFont::Bold, false},
        {kTextSansFamily, QFont::Bold, true},      {kTextSansFamily, QFont::ExtraBold, false},
        {kTextSansFamily, QFont::ExtraBold, true}, {kTextSansFamily, QFont::Normal, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(
            QString("%1 %2 %3").arg(row.family).arg(row.weight).arg(row.italic).toStdString());
        QFont font;
        font.setFamilies({row.family});
        font.setWeight(row.weight);
        font.setItalic(row.italic);
        font.setPixelSize(32);
        // QFontInfo describes the font Qt matched, not the one requested, so a silent fallback to
        // another family, weight or slant shows up here.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), row.family);
        EXPECT_EQ(info.weight(), row.weight);
        EXPECT_EQ(info.italic(), row.italic);
    }
}

TEST(PageFontsTest, UnlistedItalicsStayOutOfTheFontDatabase)
{
    ensureTextFontsLoaded();
    const QStringList styles = QFontDatabase::styles(kTextSansFamily);
    // Finding the two upright styles first shows that the family is loaded, so the missing italics
    // below are not the result of an empty list.
    EXPECT_TRUE(styles.contains("Light")) << styles.join(", ").toStdString();
    EXPECT_TRUE(styles.contains("Medium")) << styles.join(", ").toStdString();
    EXPECT_FALSE(styles.contains("Light Italic")) << styles.join(", ").toStdString();
    EXPECT_FALSE(styles.contains("Medium Italic")) << styles.join(", ").toStdString();
}

TEST(PageFontsTest, InterfaceFontBecomesTheApplicationFont)
{
    // Calls the loader directly because its return value, the families set on the application, is
    // under test.
    const QStringList families = loadTextFonts();
    EXPECT_EQ(families, QStringList {kTextSansFamily});
    EXPECT_EQ(QGuiApplication::font().families(), families);
}

} // namespace

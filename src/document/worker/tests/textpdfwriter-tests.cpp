// What readers take from the text layer of a PDF that TextPdfWriter wrote: every word as it
// was drawn, whatever ligatures and alternate forms the font put on the page.

#include "worker/textpdfwriter.h"

#include "scene/text/pagefonts.h"

#include "testsupport/program-output.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each of the ligatures the page and book fonts form (ff, fi, fl, ffi, ffl, ft, st, Th, ti),
// capitals after them, and the words of the books where letters went missing.
const QStringList kLines = {
    QStringLiteral("office baffle flow first waffle difficult often after stop Thistle"),
    QStringLiteral("The still fishing five Quillwort coffee ruffles fjord gift Justice"),
    QStringLiteral("offFlag officeQuill stiffThe affFinal"),
};

// The words in their order, one space apart.
std::string wordsOf(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
        .join(QLatin1Char(' '))
        .toStdString();
}

QString writeLines(const QString &path, const QFont &font)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1").arg(path);
    {
        TextPdfWriter writer(&file);
        writer.setResolution(227);
        QPainter painter(&writer);
        painter.setFont(font);
        int y = 200;
        for (const QString &line : kLines) {
            painter.drawText(100, y, line);
            y += 100;
        }
        if (!painter.end())
            return QStringLiteral("the painter did not finish");
    }
    file.close();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

struct FontRow
{
    const char *label;
    QString family;
};

TEST(TextPdfWriter, EveryWordReadsBackAsDrawnInEachFontAndReader)
{
    loadTextFonts();
    QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf"));
    const std::vector<FontRow> fonts = {
        {"page sans", kTextSansFamily},
        {"page serif", kTextSerifFamily},
        {"book serif", QStringLiteral("EB Garamond 12")},
    };
    const std::string expected = wordsOf(kLines.join(QLatin1Char(' ')));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const FontRow &row : fonts) {
        SCOPED_TRACE(row.label);
        QFont font(row.family);
        ASSERT_TRUE(QFontInfo(font).exactMatch()) << row.family.toStdString();
        font.setPixelSize(60);
        const QString path = folder.filePath(QString::fromLatin1(row.label) + ".pdf");
        const QString failure = writeLines(path, font);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const std::vector<std::pair<const char *, QString>> readers = {
            {"poppler",
             qztest::programOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})},
            {"mupdf",
             qztest::programOutput(QStringLiteral("mutool"),
                                   {QStringLiteral("draw"), QStringLiteral("-q"),
                                    QStringLiteral("-F"), QStringLiteral("txt"), path})},
        };
        for (const auto &[reader, text] : readers) {
            SCOPED_TRACE(reader);
            EXPECT_EQ(wordsOf(text), expected);
        }
    }
}

} // namespace

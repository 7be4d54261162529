#include "fontfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<ino_t> inodeOf(const QString &path)
{
    struct stat status
    { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_ino;
}

// What a start finds of a font's file, and whether it writes the file again: only when the
// bytes are not the font's. A file left as it was keeps its inode; one written anew has
// another, as it is written beside and renamed over.
TEST(FontFiles, AFontFileIsWrittenOnlyWhenItIsNotTheFontsBytes)
{
    const QByteArray font = QByteArray("font bytes ").repeated(1000);
    QByteArray sameSizeOther = font;
    sameSizeOther[500] = 'X';
    struct Row
    {
        const char *name;
        std::optional<QByteArray> found;
        bool written;
    };
    for (const Row &row : {
             Row {"no file yet", std::nullopt, true},
             Row {"the same bytes", font, false},
             Row {"other bytes of the same size", sameSizeOther, true},
             Row {"a file cut short", font.left(700), true},
             Row {"an empty file", QByteArray(), true},
             Row {"a longer file", font + "more", true},
         }) {
        SCOPED_TRACE(row.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        // The folder itself is made when missing.
        const QString path = home.filePath(QStringLiteral("fonts/export-Sans.ttf"));
        std::optional<ino_t> before;
        if (row.found) {
            ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("fonts"))));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(*row.found), row.found->size());
            file.close();
            before = inodeOf(path);
        }
        ASSERT_TRUE(keepFontFile(path, font));
        EXPECT_EQ(contentOf(path), font);
        EXPECT_EQ(before != inodeOf(path), row.written);
        // Nothing else is left in the folder.
        EXPECT_EQ(QDir(home.filePath(QStringLiteral("fonts")))
                      .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList {QStringLiteral("export-Sans.ttf")});
    }
}

TEST(FontFiles, AFolderThatCannotBeMadeGivesNoFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A file where the folder would be.
    QFile blocker(home.filePath(QStringLiteral("fonts")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(keepFontFile(home.filePath(QStringLiteral("fonts/a.ttf")), "bytes"));
}

} // namespace

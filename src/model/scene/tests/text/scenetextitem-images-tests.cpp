/*
 * Checks how the character that stands for an inline image gets its image format, its picture
 * resource and its width. A test puts the character into the text with insertImage, gets the id of
 * an image description from addImage, and has styleInlineImage join the two through a cursor that
 * selects the character. The outcome is read from the layout's formats and resources, from the
 * number of loads and from the messages of one log category.
 */
#include "text/sceneinlineimage-test-support.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QTextImageFormat>

#include <vector>

namespace {

class InlineImageTest : public InlineImageFixture
{
protected:
    // The default argument is evaluated at each call, so calls without a name ask for a fresh one
    // each time. Passing a name lets two descriptions share it.
    QUuid addImage(const QString &name = freshImageName()) { return describe(name); }

    // The first setPosition also moves the anchor and the second leaves it there, so the selection
    // covers the characters from `from` up to but not including `to`: select(1, 2) covers the one
    // at position 1.
    QTextCursor select(int from, int to)
    {
        QTextCursor cursor(&layout());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        return cursor;
    }
};

TEST_F(InlineImageTest, ImageCharacterGetsTheImageLook)
{
    insert(0, "ab");
    insertImage(1);
    const QUuid id = addImage();
    QTextCursor cursor = select(1, 2);
    TextMirror::styleInlineImage(cursor, *images, id);
    const QTextImageFormat format = formatAt(1).toImageFormat();
    ASSERT_TRUE(format.isValid());
    EXPECT_EQ(format.name(), images->descriptor(id)->name.value);
    // The width in the format is separate from the picture's own size: the stored resource is
    // still 4 by 2 pixels.
    EXPECT_EQ(format.width(), 500);
    const QVariant resource = layout().resource(QTextDocument::ImageResource, QUrl(format.name()));
    EXPECT_EQ(resource.value<QImage>().size(), QSize(4, 2));
}

TEST_F(InlineImageTest, OnlyAnImageCharacterIsStyled)
{
    insert(0, "ab");
    insertImage(1);
    const QUuid id = addImage();
    struct Row
    {
        const char *name;
        int from;
        int to;
        QUuid image;
        QString warning;
    };
    // A selection is refused as a whole when it is longer than the image character, even though 0
    // to 2 contains it. An unknown id is refused with another message. In each case no character
    // may have become an image.
    const std::vector<Row> rows = {
        {"two characters", 0, 2, id, "Tried to style non-object-replacement-character as an image"},
        {"a letter", 0, 1, id, "Tried to style non-object-replacement-character as an image"},
        {"no description", 1, 2, QUuid::createUuid(), "Image description not found"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::CategoryLogCapture log("qz.sceneinlineimage");
        QTextCursor cursor = select(row.from, row.to);
        TextMirror::styleInlineImage(cursor, *images, row.image);
        EXPECT_EQ(log.messages(), std::vector<QString> {row.warning});
        EXPECT_FALSE(formatAt(0).isImageFormat());
        EXPECT_FALSE(formatAt(1).isImageFormat());
    }
}

TEST_F(InlineImageTest, ImagesOfOneNameShareOneResource)
{
    const QString name = freshImageName();
    const QUuid first = addImage(name);
    const QUuid second = addImage(name);
    insertImage(0);
    insertImage(1);
    QTextCursor cursor = select(0, 1);
    TextMirror::styleInlineImage(cursor, *images, first);
    cursor = select(1, 2);
    TextMirror::styleInlineImage(cursor, *images, second);
    // The resource is kept under the image's name, so styling the second character finds what the
    // first one loaded, although the two have different ids.
    EXPECT_EQ(io->loads, 1);
    EXPECT_TRUE(formatAt(1).isImageFormat());
}

TEST_F(InlineImageTest, UnreadableImageStaysAPlainCharacter)
{
    insertImage(0);
    const QUuid id = addImage();
    // The failure is registered under the image's name before styling starts, because styling is
    // what triggers the read. The character then keeps its plain format, and unlike a missing
    // description this logs nothing in the category.
    io->failures.insert(images->descriptor(id)->name.value, 3);
    qztest::CategoryLogCapture log("qz.sceneinlineimage");
    QTextCursor cursor = select(0, 1);
    TextMirror::styleInlineImage(cursor, *images, id);
    EXPECT_FALSE(formatAt(0).isImageFormat());
    EXPECT_TRUE(log.messages().empty());
}

// QTextDocument by default tries to read a missing resource with a relative name from disk. A
// readable picture of that name in the working directory shows that the layout does not do so.
TEST_F(InlineImageTest, MissingResourceIsNotReadFromAFile)
{
    qztest::TempDir folder;
    const QString name = freshImageName();
    folder.writeFile(name, qztest::encodedImage(QSize(4, 2), Qt::red, "png"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const QVariant resource = layout().resource(QTextDocument::ImageResource, QUrl(name));
    // The working directory belongs to the whole process, so it is put back before the expectation
    // and later tests are not affected.
    QDir::setCurrent(previous);
    EXPECT_FALSE(resource.isValid());
}

TEST_F(InlineImageTest, WidthOfEveryImage)
{
    insert(0, "ab");
    insertImage(1);
    insertImage(2);
    QTextCursor cursor = select(1, 2);
    TextMirror::styleInlineImage(cursor, *images, addImage());

    // The text is now a, image, image, b, with only the first image styled. Capturing starts after
    // the styling, so the single message comes from the width change passing over the unstyled
    // character at 2.
    qztest::CategoryLogCapture log("qz.sceneinlineimage");
    item->setInlineImageWidth(300);
    EXPECT_EQ(formatAt(1).toImageFormat().width(), 300);
    EXPECT_FALSE(formatAt(2).isImageFormat());
    EXPECT_EQ(formatAt(0).fontWeight(), 400);
    EXPECT_EQ(
        log.messages(),
        std::vector<QString> {"Non image-formatted Object Replacement Character found. Skipping."});
}

} // namespace

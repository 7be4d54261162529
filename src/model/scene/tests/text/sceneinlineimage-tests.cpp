#include "text/sceneinlineimage-test-support.h"

#include <QTextImageFormat>

#include <vector>

namespace {

using InlineImageNameTest = InlineImageFixture;

// Image names come from page files of other devices; only a UUID with an image suffix may
// reach the storage and the layout's resources.
TEST_F(InlineImageNameTest, NamesFromThePageFileAreChecked)
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Row
    {
        const char *name;
        QString resource;
        bool styled;
    };
    const std::vector<Row> rows = {
        {"uuid and suffix", uuid + ".png", true},
        // PNG rather than JPEG: the storage writes the format the suffix names, and a JPEG
        // made Qt load its JPEG plugin, whose thread storage clang 14's leak checker trips
        // over at exit.
        {"upper-case suffix", QUuid::createUuid().toString(QUuid::WithoutBraces) + ".PNG", true},
        {"parent folder", "../" + uuid + ".png", false},
        {"absolute path", "/tmp/" + uuid + ".png", false},
        {"no suffix", uuid, false},
        {"other suffix", uuid + ".svg", false},
        {"not a uuid", "picture.png", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        remove(0, item->length());
        insertImage(0);
        const int loadsBefore = io->loads;
        styleAt(0, describe(row.resource));
        EXPECT_EQ(formatAt(0).isImageFormat(), row.styled);
        EXPECT_EQ(io->loads - loadsBefore, row.styled ? 1 : 0);
        EXPECT_EQ(layout().resource(QTextDocument::ImageResource, QUrl(row.resource)).isValid(),
                  row.styled);
    }
}

TEST_F(InlineImageNameTest, RemovedImageKeepsItsResource)
{
    const QUuid id = describe(freshImageName());
    insertImage(0, id);
    styleAt(0, id);
    remove(0, 1);
    const QString name = images->descriptor(id)->name.value;
    EXPECT_TRUE(layout().resource(QTextDocument::ImageResource, QUrl(name)).isValid());
    insertImage(0, id);
    styleAt(0, id);
    EXPECT_TRUE(formatAt(0).isImageFormat());
    EXPECT_EQ(io->loads, 1);
}

} // namespace

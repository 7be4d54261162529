/*
 * Checks how the clipboard stores items and text, exchanges them with the system clipboard and
 * chooses between the formats of pasted content. Most paste tests fill a QMimeData by hand and
 * pass it to takeOver(), then read the stored result through text(), so they don't need the system
 * clipboard. Image data comes from pngBytes() and styled text from oneParagraph(). Image pasting
 * has to be switched on before takeOver() for an image to be taken.
 */
#include "ui/clipboard.h"
#include "ui/clipboardimage.h"

#include "testsupport/category-log.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Encodes a single-coloured image in memory. The buffer writes straight into the returned array
// and must be open before the image is saved to it.
QByteArray pngBytes(QSize size, QColor color = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fills only the styled side, one paragraph with one run. A test that also needs plain text sets
// that separately.
scene::TextContainer oneParagraph(const QString &text)
{
    scene::TextContainer container;
    scene::TextContainer::StyledParagraph paragraph;
    paragraph.runs.push_back(scene::TextContainer::StyledText {text, {}});
    container.paragraphs.push_back(paragraph);
    return container;
}

TEST(Clipboard, LastCopiedTypeFollowsTheSideChangedLast)
{
    Clipboard clipboard;
    QSignalSpy items(&clipboard, &Clipboard::itemsChanged);
    QSignalSpy text(&clipboard, &Clipboard::textChanged);
    // One null item is enough, since only the list itself is compared. Setting an equal list again
    // is silent, while setting equal text signals each time, hence one items signal and two text
    // signals.
    const QList<std::shared_ptr<SceneItem>> list = {std::shared_ptr<SceneItem>()};
    clipboard.setItems(list);
    clipboard.setItems(list);
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(clipboard.lastCopiedType(), Clipboard::Items);
    clipboard.setTextFromString("hello");
    clipboard.setTextFromString("hello");
    EXPECT_EQ(text.count(), 2);
    EXPECT_FALSE(clipboard.hasItems());
    EXPECT_EQ(clipboard.lastCopiedType(), Clipboard::Text);
    // Setting the text has already dropped the items, so clearing them again must not turn the
    // last copied type back to items.
    clipboard.clearItems();
    EXPECT_EQ(clipboard.lastCopiedType(), Clipboard::Text);
    Clipboard empty;
    EXPECT_TRUE(empty.textString().isNull());
}

TEST(Clipboard, SyncWritesHtmlOnlyForParagraphsAndEmptiesOnReset)
{
    Clipboard clipboard;
    clipboard.setSystemClipboardSyncEnabled(true);
    SceneClipboardText text;
    text.container = oneParagraph("styled");
    clipboard.setText(text);
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_TRUE(mime->hasHtml());
    EXPECT_FALSE(mime->hasText());
    clipboard.resetText();
    // The clipboard replaces its data object when its content changes, so the pointer fetched
    // earlier can't be used again. After a reset there may be no object or one without formats.
    mime = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!mime || mime->formats().isEmpty());
    // Reading text while the program owns the clipboard keeps the richer stored content.
    text.text = "plain";
    clipboard.setText(text);
    EXPECT_EQ(clipboard.text().container.paragraphs.size(), 1u);
}

TEST(Clipboard, FileUrlImageIsPreferred)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes({20, 10}));
    // Closing flushes the bytes to disk, where the paste reads them through the URL. The image
    // then wins over the file name offered as text.
    file.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    mime.setText("picture.png");
    Clipboard clipboard;
    clipboard.setImagePastingEnabled(true);
    clipboard.takeOver(mime);
    const SceneClipboardText text = clipboard.text();
    EXPECT_EQ(text.image.size(), QSize(20, 10));
    EXPECT_TRUE(text.text.isEmpty());
}

TEST(Clipboard, InlineHtmlImageWinsOnlyWhenImagePastingIsOn)
{
    // The tag has an unquoted attribute, spaces around the equals sign and single quotes, so the
    // image search has to cope with loosely written HTML.
    const QString html = "<p>Some prose</p><img alt=x src = '"
                         "data:image/png;base64,"
        + QString::fromLatin1(pngBytes({8, 6}).toBase64()) + "'>";
    QMimeData mime;
    mime.setHtml(html);
    mime.setText("Some prose");
    Clipboard withImages;
    withImages.setImagePastingEnabled(true);
    withImages.takeOver(mime);
    EXPECT_EQ(withImages.text().image.size(), QSize(8, 6));
    EXPECT_TRUE(withImages.text().text.isEmpty());

    // Image pasting is off by default. The same data then keeps its plain text and its paragraphs,
    // and the inline image is ignored.
    Clipboard withoutImages;
    withoutImages.takeOver(mime);
    EXPECT_TRUE(withoutImages.text().image.isNull());
    EXPECT_EQ(withoutImages.text().text.toStdString(), "Some prose");
    EXPECT_FALSE(withoutImages.text().container.paragraphs.empty());
}

TEST(Clipboard, OversizedImagesAreRefusedBeforeDecoding)
{
    // A tiny PNG whose header claims 30000 x 30000 pixels.
    const QByteArray huge = pngBytes({30000, 1});
    EXPECT_TRUE(clipboardimage::decode(huge).isNull());
    clipboardimage::Limits small;
    // The pixel limit is inclusive: 20 x 10 = 200 is refused, while 10 x 10 = 100 is still
    // decoded.
    small.maxPixels = 100;
    EXPECT_TRUE(clipboardimage::decode(pngBytes({20, 10}), small).isNull());
    EXPECT_FALSE(clipboardimage::decode(pngBytes({10, 10}), small).isNull());
    // Four pixels are well under the pixel limit, so only the encoded size can cause this refusal.
    small.maxEncodedBytes = 10;
    EXPECT_TRUE(clipboardimage::decode(pngBytes({2, 2}), small).isNull());

    QMimeData mime;
    mime.setData("image/png", huge);
    Clipboard clipboard;
    clipboard.setImagePastingEnabled(true);
    // The capture has to exist before takeOver() so that it receives the message logged there.
    qztest::CategoryLogCapture log("qz.clipboard");
    clipboard.takeOver(mime);
    EXPECT_TRUE(clipboard.text().image.isNull());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].toStdString(), "empty clipboard content, ignore");
}

TEST(ClipboardHtml, PastedHtmlLoadsNoResource)
{
    QTemporaryDir dir;
    const QString css = dir.filePath("style.css");
    QFile file(css);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("p { color: red; }");
    file.close();
    // A QTextDocument would read the linked style sheet and the image from disk; the paste
    // must not.
    const QString html = "<html><head><link rel='stylesheet' href='"
        + QUrl::fromLocalFile(css).toString() + "'></head><body><p>text<img src='"
        + QUrl::fromLocalFile(css).toString() + "'></p></body></html>";
    const ClipboardHtml codec;
    const scene::TextContainer container = codec.parseHtml(html, 1);
    ASSERT_EQ(container.paragraphs.size(), 1u);
    EXPECT_FALSE(QFile(css).isOpen());
    // Two exports of the same text must be identical, and the angle bracket has to arrive escaped
    // so it is not read as a tag.
    const QString exported = codec.exportHtml(oneParagraph("a<b"));
    EXPECT_EQ(exported, codec.exportHtml(oneParagraph("a<b")));
    EXPECT_TRUE(exported.contains("a&lt;b"));
}

TEST(Clipboard, OwnExportIsRecognised)
{
    Clipboard clipboard;
    SceneClipboardText text;
    text.container = oneParagraph("mine");
    text.text = "mine";
    clipboard.setText(text);
    QMimeData mime;
    mime.setHtml(ClipboardHtml().exportHtml(text.container));
    mime.setText("other");
    // The spy starts after setText(), so it counts only what takeOver() does. The HTML matches the
    // export of the stored paragraphs, so the stored text stays and the differing plain text is
    // ignored.
    QSignalSpy changed(&clipboard, &Clipboard::textChanged);
    clipboard.takeOver(mime);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(clipboard.text().text.toStdString(), "mine");
}

} // namespace

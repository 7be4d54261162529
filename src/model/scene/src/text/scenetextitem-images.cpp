// Inline images in the layout: the object replacement character of an image gets an image
// format naming the image, whose pixels the layout holds as a resource under that name.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include "scene/items/sceneresourcemanager.h"

#include "shared/log.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

#include <vector>

QVariant TextLayoutDocument::loadResource(int type, const QUrl &name)
{
    // Only resources added by the text item exist; Qt would otherwise look for a file of
    // that name in the working folder.
    (void)type;
    (void)name;
    return {};
}

void SceneTextItem::styleInlineImage(QTextCursor &cursor, SceneResourceManager &images,
                                     const QUuid &imageId)
{
    if (cursor.selectedText() != QString(QChar::ObjectReplacementCharacter)) {
        LOG_WARNING(lcSceneInlineImage,
                    "Tried to style non-object-replacement-character as an image");
        return;
    }
    const std::optional<ImageDesc> description = images.descriptor(imageId);
    if (!description) {
        LOG_WARNING(lcSceneInlineImage, "Image description not found");
        return;
    }
    const QString &name = description->name.value;
    QTextDocument *document = cursor.document();
    const QUrl url(name);
    if (!document->resource(QTextDocument::ImageResource, url).isValid()) {
        // An image that cannot be read stays a plain character; the next insertion of it
        // tries again.
        QImage image;
        if (images.loadImageFile(name, &image) != 0 || image.isNull())
            return;
        document->addResource(QTextDocument::ImageResource, url, image);
    }
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(document->textWidth());
    cursor.mergeCharFormat(format);
}

void SceneTextItem::setInlineImageWidth(double width)
{
    // Collected first: changing a format splits the fragments a walk would be on.
    std::vector<int> images;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QChar::ObjectReplacementCharacter)
                images.push_back(block.position() + static_cast<int>(i));
        }
    }
    QTextImageFormat widthFormat;
    widthFormat.setWidth(width);
    QTextCursor cursor(&m_document);
    cursor.beginEditBlock();
    for (const int position : images) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        if (!cursor.charFormat().isImageFormat()) {
            LOG_WARNING(lcSceneInlineImage,
                        "Non image-formatted Object Replacement Character found. Skipping.");
            continue;
        }
        cursor.mergeCharFormat(widthFormat);
    }
    cursor.endEditBlock();
}

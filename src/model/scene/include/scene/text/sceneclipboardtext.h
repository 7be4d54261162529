#pragma once

// Text taken out of a page for the clipboard. A content with an image is pasted as that
// image, one with styled paragraphs as formatted text, one with neither as plain text.

#include "scene/text/anchoredgroup.h"
#include "scene/text/textcontainer.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class SceneItem;

struct SceneClipboardText
{
    // Paragraph breaks as line feeds, inline images as object replacement characters.
    QString text;
    QString secondText;
    scene::TextContainer container;
    // The handwriting anchored to the copied range.
    QList<SceneAnchoredGroup> anchoredItems;
    // The highlights copied with the text, one list per layer they came from.
    QList<QList<std::shared_ptr<SceneItem>>> itemLists;
    QImage image;
};

// The layout's inline images: its resources, and their width.

#include "scene/text/scenetextitem.h"

#include "text/textmirror.h"

#include <QUrl>
#include <QVariant>

QVariant TextLayoutDocument::loadResource(int type, const QUrl &name)
{
    // Only resources added by the text item exist; Qt would otherwise look for a file of
    // that name in the working folder.
    (void)type;
    (void)name;
    return {};
}

void SceneTextItem::setInlineImageWidth(double width)
{
    m_mirror->setInlineImageWidth(width);
}

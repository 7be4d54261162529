// The text as styled paragraphs, for the clipboard and for export.

#include "scene/text/sceneclipboardtext.h"
#include "scene/text/scenetextitem.h"
#include "scene/text/textformats.h"

#include <QTextBlock>

// Returns the same range twice over: as bare characters and as styled paragraphs.
SceneClipboardText SceneTextItem::extractClipboardContent(int position, int length) const
{
    SceneClipboardText content;
    content.text = textAt(position, length);
    const TextFormats &formats = m_formats;
    // Lives on the stack and is passed by address, so it must stay in scope until parseBlock
    // returns.
    const scene::TextContainer::ImageMetadataLookup lookup {&m_text, sceneImages()};
    content.container = scene::TextContainer::parseBlock(
        m_document, position, length,
        [&formats](const QTextBlock &block) { return paragraphStyleOf(formats, block); }, &lookup,
        scene::TextContainer::ImageToggle::Enabled);
    return content;
}

// Parses as extractClipboardContent does, with the same style and image lookups, but from position
// 0 and with no length given.
scene::TextContainer SceneTextItem::convertToContainer() const
{
    const TextFormats &formats = m_formats;
    const scene::TextContainer::ImageMetadataLookup lookup {&m_text, sceneImages()};
    return scene::TextContainer::parseBlock(
        m_document, 0, std::nullopt,
        [&formats](const QTextBlock &block) { return paragraphStyleOf(formats, block); }, &lookup,
        scene::TextContainer::ImageToggle::Enabled);
}

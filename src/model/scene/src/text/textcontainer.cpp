/*
 * Copies a stretch of a layout document into paragraphs of styled text and image runs, with links
 * listed separately as payloads in document positions. parseBlock walks the blocks and keeps the
 * count of characters still wanted; fillParagraph takes one block's share, splits it along the
 * layout's format ranges and returns how much it used. Image pictures come from the document's
 * resources, while their names and rectangles come from the optional lookup. Format ranges and the
 * image map count from the block's start, so positions are converted on the way in and out.
 */
#include "scene/text/textcontainer.h"

#include "items/scene-debugtext.h"
#include "text/scenetextitem-log.h"

#include "scene/items/sceneresourcemanager.h"
#include "scene/text/textformats.h"

#include "crdt/textdocument.h"

#include "pestd/assert.h"
#include "shared/log.h"

#include <QHash>
#include <QPixmap>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>

namespace {

// The records are built only when someone reads them: a page's text passes through here on
// every export and copy.
template<typename... Args>
void containerDebug(const Args &...args)
{
    if (lcSceneTextContainer().isDebugEnabled())
        LOG_DEBUG(lcSceneTextContainer, "{}", sceneDebugText(args...));
}

using ContainerImageMap = QHash<int, scene::TextContainer::ImageMetadata>;

// The table's descriptions of the image items in [from, from + count), keyed by position
// relative to blockPosition, gathered once so that the format ranges need no search.
ContainerImageMap containerImagesOfRange(const scene::TextContainer::ImageMetadataLookup &lookup,
                                         int blockPosition, int from, int count)
{
    ContainerImageMap found;
    // Without a lookup, or for an empty stretch, the map stays empty and image runs carry no
    // metadata.
    if (lookup.document == nullptr || lookup.images == nullptr || count <= 0)
        return found;
    lookup.document->notifyImages(from, count, [&](const QUuid &image, int position) {
        const std::optional<ImageDesc> description = lookup.images->descriptor(image);
        if (!description) {
            LOG_WARNING(lcSceneTextContainer, "{}",
                        sceneDebugText("Image table is missing reference", image));
            // An image the table doesn't describe is left out of the map, so its run is still made
            // but has no metadata.
            return;
        }
        found.insert(position - blockPosition, {description->name.value, description->rect.value});
    });
    return found;
}

QImage containerLayoutImage(const QTextDocument *document, const QString &name)
{
    if (document == nullptr)
        return {};
    // The resource may be held as an image or as a pixmap; anything else, or no resource, gives a
    // null image.
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
    if (resource.typeId() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.typeId() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    return {};
}

void appendContainerText(scene::TextContainer::StyledParagraph &paragraph, const QString &piece,
                         scene::CharacterStyle::Types styles)
{
    // Pieces of equal style join into one run even if the layout split them for another reason. An
    // image run at the end stops the joining, as get_if then finds no text.
    if (!paragraph.runs.empty()) {
        auto *last = std::get_if<scene::TextContainer::StyledText>(&paragraph.runs.back());
        if (last != nullptr && last->styles == styles) {
            last->text += piece;
            return;
        }
    }
    paragraph.runs.emplace_back(scene::TextContainer::StyledText {piece, styles});
}

// Touching link ranges with one target are one link; the layout splits them wherever
// another property (bold, say) changes inside.
void appendContainerPayload(std::vector<scene::TextContainer::StyledPayload> &payloads,
                            const scene::TextContainer::StyledPayload &payload)
{
    if (!payloads.empty()) {
        scene::TextContainer::StyledPayload &last = payloads.back();
        // Positions count through the whole document, and a separator lies between two paragraphs,
        // so links to one target in neighbouring paragraphs stay apart.
        if (last.type == payload.type && last.start + last.length == payload.start
            && last.payload == payload.payload) {
            last.length += payload.length;
            return;
        }
    }
    payloads.push_back(payload);
}

} // namespace

namespace scene {

// Appends the runs for count characters of the block from offset on and returns count, which
// leaves out the separator. A missing length means up to the end of the block.
int fillParagraph(TextContainer::StyledParagraph &paragraph, const QTextBlock &block,
                  QFont::Weight boldWeight, int offset, std::optional<int> length,
                  std::vector<TextContainer::StyledPayload> &payloads,
                  const TextContainer::ImageMetadataLookup *lookup,
                  TextContainer::ImageToggle imageToggle)
{
    // The block's length includes its separator, hence the 1. For "hello" with length 6 and offset
    // 2, 3 characters are available, and a request for 10 is cut to 3. An offset past the end
    // gives 0.
    const int available = std::max(0, block.length() - offset - 1);
    const int count = length ? std::clamp(*length, 0, available) : available;
    const int blockPosition = block.position();

    ContainerImageMap images;
    if (lookup != nullptr)
        images = containerImagesOfRange(*lookup, blockPosition, blockPosition + offset, count);

    containerDebug("offs: ", offset, " len: ", count);
    const QString slice = block.text().mid(offset, count);
    int used = 0;
    const int end = offset + count;
    // The ranges come in text order, relative to the block. Those that end before the slice are
    // skipped, and the first one starting behind it ends the loop.
    for (const QTextLayout::FormatRange &range : block.textFormats()) {
        containerDebug("- start: ", range.start, " len: ", range.length);
        if (range.start + range.length <= offset) {
            containerDebug("- before offset: ", offset, ", ", range.start + range.length);
            continue;
        }
        if (range.start >= end) {
            containerDebug("- reached past desired length: ", end, " ", range.start);
            break;
        }
        const QTextCharFormat &format = range.format;
        // With images disabled, an image's placeholder character is handled like ordinary text.
        if (imageToggle == TextContainer::ImageToggle::Disabled || !format.isImageFormat()) {
            const CharacterStyle::Types styles = characterStyleFromFormat(format, boldWeight);
            // Takes what the range has left after the offset, but no more than the slice still
            // needs. With offset 2 and count 3, a range of 4 from 0 gives 2 characters, and the
            // next range of 5 gives the last one.
            const int take
                = std::min(count - used, range.length - std::max(0, offset - range.start));
            const QString piece = slice.mid(used, take);
            used += take;
            containerDebug(" - text of", piece.size(), characterStyleText(styles));
            if (styles.testFlag(CharacterStyle::Link)) {
                const QString href = format.anchorHref();
                containerDebug(" -- link of", href.size());
                appendContainerPayload(
                    payloads,
                    {blockPosition + range.start, range.length, CharacterStyle::Link, href});
            }
            appendContainerText(paragraph, piece, styles);
            continue;
        }
        // Neighbouring images of one name and width can share a format range; each of them
        // is still one character and one run.
        const QString name = format.toImageFormat().name();
        const QImage image = containerLayoutImage(block.document(), name);
        const int first = std::max(range.start, offset);
        const int last = std::min(range.start + range.length, end);
        for (int position = first; position < last; ++position) {
            TextContainer::StyledImage run {image, std::nullopt};
            if (const auto found = images.constFind(position); found != images.cend()) {
                run.metadata = *found;
                // Matched entries leave the map, so whatever remains after the loop is an image
                // item for which the layout had no image character.
                images.erase(found);
            }
            paragraph.runs.emplace_back(std::move(run));
            used += 1;
        }
    }
    if (!images.isEmpty()) {
        LOG_WARNING(lcSceneTextContainer, "{}",
                    sceneDebugText("Missed", images.size(),
                                   "images found in crdt while parsing text into clipboard!"));
    }
    paragraph.length += count;
    return count;
}

// Collects paragraphs from the block holding start until the length is used up or, without a
// length, until the document ends. A start beyond the text gives an empty container.
TextContainer TextContainer::parseBlock(const QTextDocument &document, int start,
                                        std::optional<int> length, const StyleSource &styleOf,
                                        const ImageMetadataLookup *lookup, ImageToggle imageToggle)
{
    PESTD_ASSERT(static_cast<bool>(styleOf), "a text container needs a paragraph style source");
    TextContainer container;
    // A selection's left end can lie before the text; it counts from the beginning.
    start = std::max(start, 0);
    int remaining = length.value_or(0);
    QTextBlock block = document.findBlock(start);
    bool first = true;
    while (block.isValid()) {
        const ParagraphStyle style = styleOf(block);
        containerDebug("parsing block of", block.length(), " (rem.len: ", remaining, ")");
        // The remaining count has a meaning only when a length was given; otherwise it starts at 0
        // and goes negative, which must not end the loop.
        if (length && remaining <= 0)
            break;
        int paragraphStart = start;
        if (!first) {
            paragraphStart = block.position();
            // The separator between two blocks is one character of the requested length.
            remaining -= 1;
        }
        first = false;
        StyledParagraph paragraph {style, paragraphStart, 0, {}};
        // An empty block still becomes a paragraph, with its style but no runs.
        if (!block.text().isEmpty()) {
            remaining -= fillParagraph(paragraph, block, boldWeightFor(style),
                                       paragraphStart - block.position(),
                                       length ? std::optional<int>(remaining) : std::nullopt,
                                       container.payloads, lookup, imageToggle);
        }
        container.paragraphs.push_back(std::move(paragraph));
        block = block.next();
    }
    return container;
}

} // namespace scene

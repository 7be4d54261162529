#pragma once

// A snapshot of typed text as styled paragraphs, holding no reference to the layout it was
// taken from: the form in which page text goes to HTML export and the clipboard, and in which
// pasted rich text arrives.

#include "scene/text/paragraphstyle.h"
#include "scene/text/textformats-characterstyle.h"

#include <QFont>
#include <QImage>
#include <QLoggingCategory>
#include <QRect>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class SceneResourceManager;

namespace crdt {
class TextDocument;
}

Q_DECLARE_LOGGING_CATEGORY(lcSceneTextContainer)

namespace scene {

struct TextContainer
{
    struct StyledText
    {
        QString text;
        CharacterStyle::Types styles;

        friend bool operator==(const StyledText &, const StyledText &) = default;
    };

    // Copied from the image table's description of the image.
    struct ImageMetadata
    {
        // The name in the image table, also the image's resource name in the layout.
        QString name;
        std::optional<QRect> rect;

        friend bool operator==(const ImageMetadata &, const ImageMetadata &) = default;
    };

    // Stands for exactly one character of the text, the object replacement character.
    struct StyledImage
    {
        // Null when the layout holds no such image.
        QImage image;
        // Absent when the image did not come from a page or the page's table lacks it.
        std::optional<ImageMetadata> metadata;
    };

    using Run = std::variant<StyledText, StyledImage>;

    struct StyledParagraph
    {
        ParagraphStyle style;
        // Position in the source layout of the first character taken; -1 and 0 in a
        // paragraph not taken from a layout.
        int start = -1;
        // Characters taken, the paragraph separator not counted.
        int length = 0;
        // Two neighbouring text runs never have equal styles.
        std::vector<Run> runs;
    };

    // Positions are those of the source layout: neither clipped to the extracted range nor
    // shifted by its start.
    struct StyledPayload
    {
        int start = 0;
        int length = 0;
        CharacterStyle::Type type = CharacterStyle::Link;
        QString payload;

        friend bool operator==(const StyledPayload &, const StyledPayload &) = default;
    };

    // Ties the layout's inline images to the page's image table. document is the replicated
    // text whose visible characters the layout mirrors.
    struct ImageMetadataLookup
    {
        const crdt::TextDocument *document = nullptr;
        SceneResourceManager *images = nullptr;
    };

    enum class ImageToggle {
        Enabled = 0,
        // Every character is taken as text: an image's object replacement character lands in
        // a text run and its pixels are dropped.
        Disabled = 1,
    };

    using StyleSource = std::function<ParagraphStyle(const QTextBlock &)>;

    std::vector<StyledParagraph> paragraphs;
    std::vector<StyledPayload> payloads;

    // The blocks of document from the one holding start, length characters (paragraph
    // separators count one each) or to the end when absent. styleOf must not be empty;
    // lookup may be null.
    static TextContainer parseBlock(const QTextDocument &document, int start,
                                    std::optional<int> length, const StyleSource &styleOf,
                                    const ImageMetadataLookup *lookup, ImageToggle imageToggle);
};

// Appends the runs of block from the block-relative offset, length characters or to the
// block's end, to paragraph, and its links to payloads; returns the characters taken.
// boldWeight is the weight from which a character counts as bold in this paragraph.
int fillParagraph(TextContainer::StyledParagraph &paragraph, const QTextBlock &block,
                  QFont::Weight boldWeight, int offset, std::optional<int> length,
                  std::vector<TextContainer::StyledPayload> &payloads,
                  const TextContainer::ImageMetadataLookup *lookup,
                  TextContainer::ImageToggle imageToggle);

} // namespace scene

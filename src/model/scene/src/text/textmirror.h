#pragma once

// The layout document as the mirror of a text's replicated rich text: the handlers of the
// replicated text's six notifications, each bringing one change into the layout, with the
// character formats, paragraph styles, list numbers and inline images that go with it.
// What the change means to the rest of the text (the cursor and selection moved over it,
// the area it covers repainted, the change reported) goes to the host; the compose range
// follows it here.

#include "scene/text/paragraphstyle.h"

#include "crdt/textdocument.h"

#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

class QTextCursor;
class QTextDocument;
class SceneResourceManager;
class TextComposition;
class TextListMarkers;
struct TextFormats;

class TextMirror
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        // Before delta characters (negative: removed) at position enter or leave the layout.
        virtual void moveOverEdit(int position, int delta) = 0;
        virtual void markLayoutDirty(const QRectF &layoutArea) = 0;
        // The page's image table; null without a page.
        virtual SceneResourceManager *images() const = 0;
        // The reports of each change, made once it is in the layout.
        virtual void textInserted(int position, const QString &text) = 0;
        virtual void textRemoved(int position, int length) = 0;
        virtual void textFormatted(int position, int length) = 0;
        virtual void paragraphFormatted(int position, const scene::ParagraphStyle &style) = 0;
        virtual void heightChanged() = 0;
        virtual void lengthChanged() = 0;
    };

    // Installs the handlers in text, which must clear them before the mirror goes; everything
    // given must outlive the mirror.
    TextMirror(crdt::TextDocument &text, QTextDocument &document, const TextFormats &formats,
               TextComposition &composition, TextListMarkers &lists, Host &host);
    TextMirror(const TextMirror &) = delete;
    TextMirror &operator=(const TextMirror &) = delete;

    // Gives every inline image of the layout that width.
    void setInlineImageWidth(double width);
    // Styles the cursor's selection, one object replacement character, as the inline image
    // imageId of the image table: an image format naming the image, as wide as the text,
    // with the decoded image added to the layout the first time its name is met.
    static void styleInlineImage(QTextCursor &cursor, SceneResourceManager &images,
                                 const QUuid &imageId);

private:
    void textInserted(int pos, const QString &text, const crdt::FormatState &state);
    void textRemoved(int pos, int length);
    void rangesFormatted(const std::vector<crdt::VisualRange> &ranges);
    void paragraphFormatted(int pos, const crdt::ParagraphFormatting::StyleObject &style,
                            std::optional<scene::ParagraphStyle> previousStyle);
    void imageInserted(int pos, const QUuid &imageId);
    void formatText(int start, int end, const crdt::FormatInfo &run);
    // Applies a paragraph style of the replicated text to the paragraph [start, end], end
    // being its separator's position.
    void formatParagraph(int start, int end, const crdt::ParagraphFormatting::StyleObject &style,
                         std::optional<scene::ParagraphStyle> previousStyle);
    // The format the next insertion at the cursor takes: weight and italic from the state,
    // falling back to the block's character format.
    void setCursorCharFormat(QTextCursor &cursor, const crdt::FormatState &state) const;
    std::optional<QString> inlineImageName(const QUuid &imageId) const;
    int preeditCursorOffset() const;

    crdt::TextDocument &m_text;
    QTextDocument &m_document;
    const TextFormats &m_formats;
    TextComposition &m_composition;
    TextListMarkers &m_lists;
    Host &m_host;
};

#include "scene/text/scenetextitem.h"

#include "text/pendinglines.h"
#include "text/scenetextitem-log.h"
#include "text/showncursor.h"
#include "text/textblocks.h"
#include "text/textcomposition.h"
#include "text/textcursor.h"
#include "text/textgeometry.h"
#include "text/textlistmarkers.h"
#include "text/textmirror.h"
#include "text/textpainter.h"
#include "text/textplacement.h"
#include "text/textselection.h"
#include "text/typingstyle.h"

#include "shared/formatters.h"
#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QMetaEnum>
#include <QTextBlock>
#include <QTextOption>
#include <QUrl>
#include <QVariant>

#include <algorithm>

using scene::ParagraphStyle;

QString textItemPointText(const QPointF &point)
{
    return QStringLiteral("QPointF(%1,%2)").arg(point.x()).arg(point.y());
}

QString characterStyleText(scene::CharacterStyle::Types styles)
{
    if (styles == scene::CharacterStyle::None)
        return QStringLiteral("None");
    const QMetaEnum names = QMetaEnum::fromType<scene::CharacterStyle::Types>();
    return QString::fromLatin1(names.valueToKeys(static_cast<int>(styles)));
}

// The edits of the mirror move the cursor and selection, repaint and are reported through the
// item's signals.
class SceneTextItem::MirrorHost final : public TextMirror::Host
{
public:
    explicit MirrorHost(SceneTextItem &item) : m_item(item) { }

    void moveOverEdit(int position, int delta) override
    {
        m_item.adjustCursorAndSelection(position, delta);
    }
    void markLayoutDirty(const QRectF &layoutArea) override { m_item.markAreaDirty(layoutArea); }
    SceneResourceManager *images() const override { return m_item.sceneImages(); }
    void textInserted(int position, const QString &text) override
    {
        Q_EMIT m_item.textInserted(&m_item, position, text);
    }
    void textRemoved(int position, int length) override
    {
        Q_EMIT m_item.textRemoved(&m_item, position, length);
    }
    void textFormatted(int position, int length) override
    {
        Q_EMIT m_item.textFormatted(&m_item, position, length);
    }
    void paragraphFormatted(int position, const ParagraphStyle &style) override
    {
        Q_EMIT m_item.paragraphFormatted(&m_item, position, style);
    }
    void heightChanged() override { Q_EMIT m_item.heightChanged(); }
    void lengthChanged() override { Q_EMIT m_item.lengthChanged(m_item.length()); }

private:
    SceneTextItem &m_item;
};

SceneTextItem::SceneTextItem(crdt::UuidIndexMap &authors, scene::ITextHost *host)
    : QObject(nullptr),
      SceneItem(SceneItem::Text),
      m_text(authors),
      m_host(host),
      m_formats(defaultTextFormats()),
      m_blocks(std::make_unique<TextBlocks>(m_document, m_formats)),
      m_selection(std::make_unique<TextSelection>(
          [this](int start, int end) { markRangeDirty(start, end); })),
      m_composition(std::make_unique<TextComposition>(
          m_document, [this](const QRectF &area) { markAreaDirty(area); })),
      m_pendingLines(std::make_unique<PendingLines>(m_formats)),
      m_placement(std::make_unique<TextPlacement>(
          m_document, [this] { return rootTextLayout(); }, [this] { markBoundsDirty(); })),
      m_cursor(std::make_unique<TextCursor>(
          m_document,
          [this](const QTextBlock &block) { return paragraphStyleOfBlock(block).isImageBlock(); })),
      m_geometry(std::make_unique<TextGeometry>(m_document, m_formats, *m_pendingLines, *m_cursor,
                                                *m_composition, *m_placement,
                                                [this] { return sceneBounds(); })),
      m_listMarkers(std::make_unique<TextListMarkers>(m_document, m_formats)),
      m_mirrorHost(std::make_unique<MirrorHost>(*this)),
      m_mirror(std::make_unique<TextMirror>(m_text, m_document, m_formats, *m_composition,
                                            *m_listMarkers, *m_mirrorHost)),
      m_painter(std::make_unique<TextPainter>(m_document, *m_geometry, *m_placement, *m_selection,
                                              *m_cursor, *m_composition, *m_pendingLines,
                                              *m_listMarkers)),
      m_typingStyle(std::make_unique<TypingStyle>()),
      m_shownCursor(std::make_unique<ShownCursor>(
          m_document, *m_cursor, *m_selection, *m_geometry, *m_composition, *m_typingStyle,
          [this](const QRectF &area) { markAreaDirty(area); }, [this] { Q_EMIT heightChanged(); }))
{
    LOG_DEBUG(lcSceneTextItem, "text created: {}", static_cast<const void *>(this));

    // The mirror is never undone on its own: undo happens in the replicated text.
    m_document.setUndoRedoEnabled(false);
    // Tabs indent by exactly one indent level.
    m_document.setIndentWidth(48);
    QTextOption option = m_document.defaultTextOption();
    option.setTabStopDistance(m_document.indentWidth());
    m_document.setDefaultTextOption(option);

    const ParagraphStyle plain = ParagraphStyle::paragraph();
    const QTextCharFormat charFormat = m_formats.charFormat(plain);
    const QTextBlockFormat blockFormat = m_formats.blockFormat(plain);

    QTextCursor cursor(&m_document);
    cursor.setBlockFormat(blockFormat);
    cursor.setBlockCharFormat(charFormat);
}

SceneTextItem::~SceneTextItem()
{
    LOG_DEBUG(lcSceneTextItem, "text destroyed: {}", static_cast<const void *>(this));
    // Nothing the replicated text does while it goes may reach the half-destroyed item.
    m_text.clearCallbacks();
}

double SceneTextItem::pendingLineHeight() const
{
    return m_pendingLines->lineHeight();
}

double SceneTextItem::pendingLineAscent() const
{
    return m_pendingLines->ascent();
}

double SceneTextItem::pendingLineDescent() const
{
    return m_pendingLines->descent();
}

double SceneTextItem::height() const
{
    return m_document.size().height();
}

int SceneTextItem::length() const
{
    return m_document.characterCount() - 1;
}

std::shared_ptr<SceneItem> SceneTextItem::clone() const
{
    return {};
}

QRectF SceneTextItem::boundingRect() const
{
    return m_geometry->boundingRect();
}

void SceneTextItem::translate(const QPointF &offset)
{
    setPosition(position() + offset);
}

void SceneTextItem::setHost(scene::ITextHost *host)
{
    m_host = host;
    m_text.notifyAll();
    checkLength();
}

std::uint8_t SceneTextItem::version() const
{
    return versionOr(1);
}

std::uint8_t SceneTextItem::minVersion() const
{
    return minVersionOr(1);
}

bool SceneTextItem::isEqual(const SceneItem &other) const
{
    if (other.type() != SceneItem::Text)
        return false;
    const auto &text = static_cast<const SceneTextItem &>(other);
    // QPointF compares fuzzily; the widths must match exactly.
    if (!(position() == text.position()) || requestedTextWidth() != text.requestedTextWidth())
        return false;
    const crdt::TextSequence &ours = m_text.sequence();
    const crdt::TextSequence &theirs = text.m_text.sequence();
    return ours.hash() == theirs.hash() && ours.clock() == theirs.clock()
        && m_text.plainText() == text.m_text.plainText()
        && m_text.trailingBytes == text.m_text.trailingBytes;
}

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

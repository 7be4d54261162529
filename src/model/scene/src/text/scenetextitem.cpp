/*
 * Builds the text item and ties its replicated text, layout document, formats and host together.
 * The constructor creates the parts, which receive these members and reach back into the item
 * through callbacks, then gives the document its plain starting format. Most other methods pass
 * their question on to a part or to the document. Changing the host makes the replicated text
 * notify again and then compares its length with the document's. The destructor cuts the text's
 * callbacks before the members go.
 */
#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"
#include "text/scenetextitem-parts.h"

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

// Members are built in the order Parts declares them, not the order of this list. The geometry,
// painter and shown cursor are handed other parts, so those must stay declared earlier. The
// callbacks must not run during construction, because the item's pointer to its parts is set only
// afterwards. They ask the item on each call and so follow a later change of host.
SceneTextItem::Parts::Parts(SceneTextItem &item)
    : blocks(item.m_document, item.m_formats),
      selection([&item](int start, int end) { item.markRangeDirty(start, end); }),
      composition(item.m_document, [&item](const QRectF &area) { item.markAreaDirty(area); }),
      pendingLines(item.m_formats),
      placement(
          item.m_document, [&item] { return item.rootTextLayout(); },
          [&item] { item.markBoundsDirty(); }),
      cursor(item.m_document,
             [&item](const QTextBlock &block) {
                 return item.paragraphStyleOfBlock(block).isImageBlock();
             }),
      geometry(item.m_document, item.m_formats, pendingLines, cursor, composition, placement,
               [&item] { return item.sceneBounds(); }),
      listMarkers(item.m_document, item.m_formats),
      mirrorHost(item),
      mirror(item.m_text, item.m_document, item.m_formats, composition, listMarkers, mirrorHost),
      painter(item.m_document, geometry, placement, selection, cursor, composition, pendingLines,
              listMarkers),
      shownCursor(
          item.m_document, cursor, selection, geometry, composition, typingStyle,
          [&item](const QRectF &area) { item.markAreaDirty(area); },
          [&item] { Q_EMIT item.heightChanged(); })
{ }

// The parts are given the item while it is still being built, so the text, document and formats
// they take must be initialised before them.
SceneTextItem::SceneTextItem(crdt::UuidIndexMap &authors, scene::ITextHost *host)
    : QObject(nullptr),
      SceneItem(SceneItem::Text),
      m_text(authors),
      m_host(host),
      m_formats(defaultTextFormats()),
      m_parts(std::make_unique<Parts>(*this))
{
    LOG_DEBUG(lcSceneTextItem, "text created: {}", static_cast<const void *>(this));

    // The mirror is never undone on its own: undo happens in the replicated text.
    m_document.setUndoRedoEnabled(false);
    // Tabs indent by exactly one indent level.
    m_document.setIndentWidth(48);
    // This is a copy of the document's option, so the new tab stop counts only once the option is
    // set back.
    QTextOption option = m_document.defaultTextOption();
    option.setTabStopDistance(m_document.indentWidth());
    m_document.setDefaultTextOption(option);

    const ParagraphStyle plain = ParagraphStyle::paragraph();
    const QTextCharFormat charFormat = m_formats.charFormat(plain);
    const QTextBlockFormat blockFormat = m_formats.blockFormat(plain);

    // A new document already holds one empty block. It is given the plain paragraph's block and
    // character formats here, so that the empty text has them before anything is inserted.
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
    return m_parts->pendingLines.lineHeight();
}

double SceneTextItem::pendingLineAscent() const
{
    return m_parts->pendingLines.ascent();
}

double SceneTextItem::pendingLineDescent() const
{
    return m_parts->pendingLines.descent();
}

double SceneTextItem::height() const
{
    // Asking the document for its size makes Qt bring the layout up to date first.
    return m_document.size().height();
}

int SceneTextItem::length() const
{
    // Qt counts the separator that ends the last block too, so an empty document has 1 character
    // and length 0, and "ab" has 3 and length 2.
    return m_document.characterCount() - 1;
}

std::shared_ptr<SceneItem> SceneTextItem::clone() const
{
    // The result is a null pointer, so callers must check it before use.
    return {};
}

QRectF SceneTextItem::boundingRect() const
{
    return m_parts->geometry.boundingRect();
}

void SceneTextItem::translate(const QPointF &offset)
{
    // Going through setPosition keeps the move on the same path as any other change of place.
    setPosition(position() + offset);
}

void SceneTextItem::setHost(scene::ITextHost *host)
{
    // The host is replaced before notifyAll, so that work set off by the notification asks the new
    // host for images and repaints. It may be null, which the host calls handle.
    m_host = host;
    m_text.notifyAll();
    // The result is not used here; a mismatch is only logged.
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
    // The type has to match before the cast below, which does no check of its own.
    if (other.type() != SceneItem::Text)
        return false;
    const auto &text = static_cast<const SceneTextItem &>(other);
    // QPointF compares fuzzily; the widths must match exactly.
    if (!(position() == text.position()) || requestedTextWidth() != text.requestedTextWidth())
        return false;
    const crdt::TextSequence &ours = m_text.sequence();
    const crdt::TextSequence &theirs = text.m_text.sequence();
    // Hash and clock are compared before the full texts, and the first difference ends the test.
    // Trailing bytes count as well, so two items that read the same can still be unequal. The
    // reflow width is not compared.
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
    m_parts->mirror.setInlineImageWidth(width);
}

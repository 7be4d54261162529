#include "scene/text/scenetextitem.h"

#include "text/pendinglines.h"
#include "text/scenetextitem-log.h"
#include "text/textcomposition.h"
#include "text/textcursor.h"
#include "text/textplacement.h"
#include "text/textselection.h"

#include "shared/formatters.h"
#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QMetaEnum>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextOption>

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

SceneTextItem::SceneTextItem(crdt::UuidIndexMap &authors, scene::ITextHost *host)
    : QObject(nullptr),
      SceneItem(SceneItem::Text),
      m_text(authors),
      m_host(host),
      m_formats(defaultTextFormats()),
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
      m_uncheckedBox(std::make_unique<QSvgRenderer>()),
      m_checkedBox(std::make_unique<QSvgRenderer>()),
      m_indeterminateBox(std::make_unique<QSvgRenderer>())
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

    installCallbacks();

    QTextCursor cursor(&m_document);
    cursor.setBlockFormat(blockFormat);
    cursor.setBlockCharFormat(charFormat);
}

void SceneTextItem::loadCheckboxes()
{
    std::call_once(m_checkboxesLoaded, [this] {
        m_uncheckedBox->load(QStringLiteral(":/images/checkbox_unchecked.svg"));
        m_checkedBox->load(QStringLiteral(":/images/checkbox_checked.svg"));
        m_indeterminateBox->load(QStringLiteral(":/images/checkbox_indeterminate.svg"));
    });
}

SceneTextItem::~SceneTextItem()
{
    LOG_DEBUG(lcSceneTextItem, "text destroyed: {}", static_cast<const void *>(this));
    // Nothing the replicated text does while it goes may reach the half-destroyed item.
    m_text.clearCallbacks();
}

void SceneTextItem::installCallbacks()
{
    m_text.textInserted
        = [this](int position, const QString &text, const crdt::FormatState &state) {
              onTextInserted(position, text, state);
          };
    m_text.textRemoved = [this](int position, int length) { onTextRemoved(position, length); };
    m_text.imageInserted
        = [this](int position, const QUuid &image) { onInlineImageInserted(position, image); };
    m_text.imageRemoved = [this](const QUuid &image) { onInlineImageRemoved(image); };
    m_text.paragraphFormatted
        = [this](int position, const crdt::ParagraphFormatting::StyleObject &style) {
              onParagraphFormatted(position, style, std::nullopt);
          };
    m_text.rangesFormatted = [this](const std::vector<crdt::VisualRange> &ranges) {
        onRangeFormattingChanged(ranges);
    };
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
    return QRectF(textOrigin(), QSizeF(m_document.textWidth(), m_document.size().height()));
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

/*
 * Installs, replaces and drops the root text of a scene, and turns its changes into signals of the
 * scene. A new text goes through dropRootText() first and hookUpRootText() last, so at most one
 * text is connected at a time. The column is centred on x = 0, which is why each width change also
 * moves the text. While there is no text, a rectangle of zero height stands for its place and
 * follows the layout and the maximum width.
 */
#include "scene/model/scene.h"

#include "items/scene-log.h"

#include "shared/log.h"

#include <cmath>

namespace {

// The root text's top edge, below the page's title area.
constexpr double rootTextTop = 234;
// Half the height of the default page.
constexpr double mediumRootTextWidth = SceneInfo::defaultPaperHeight / 2;
constexpr double narrowRootTextWidth = 740;
constexpr double wideRootTextWidth = 1152;

} // namespace

// An explicit width is taken as it is; the layout and the page width only shape the default. On a
// page half as wide as the default one the Narrow column becomes floor(740 * 0.5) = 370.
void Scene::createRootDocument(std::optional<double> width)
{
    double defaultWidth = mediumRootTextWidth;
    if (m_textLayout == static_cast<std::int32_t>(PreferredLayout::Narrow))
        defaultWidth = narrowRootTextWidth;
    else if (m_textLayout == static_cast<std::int32_t>(PreferredLayout::Wide))
        defaultWidth = wideRootTextWidth;
    // The columns are made for the default page: on a document's page narrower than it (a
    // slide) a column as wide ran from the page's left edge to its right over the page's own
    // content. It keeps the margins that it has on the default page, in proportion (in whole
    // pixels, as the width is kept in single precision).
    const double pageWidth = m_primaryContentRect ? m_primaryContentRect->width() : 0;
    // Without a content rectangle pageWidth is 0 and the column keeps its full width. Reflow is
    // left out of the scaling.
    if (pageWidth > 0 && pageWidth < SceneInfo::defaultPaperWidth
        && m_textLayout != static_cast<std::int32_t>(PreferredLayout::Reflow))
        defaultWidth = std::floor(defaultWidth * pageWidth / SceneInfo::defaultPaperWidth);

    dropRootText();
    m_rootText = std::make_shared<SceneTextItem>(m_authors, this);
    m_rootText->id = crdt::Id(0, 2);
    m_rootText->updateTextWidth(width.value_or(defaultWidth), crdt::Id(0, 2));
    // Read back from the layout, so the position and the signal use the width that the text really
    // took.
    const double textWidth = m_rootText->layoutDocument()->textWidth();
    m_rootText->setPosition(QPointF(-textWidth / 2, rootTextTop));
    hookUpRootText();
    // The width was set before hookUpRootText() connected the text, so the scene's own slot did
    // not see it and the signal has to be sent here.
    Q_EMIT rootDocumentTextWidthChanged(textWidth);
}

// A null item just removes the present text. As the parameter holds its own reference, the item
// survives the drop even if it is the current root text.
void Scene::setRootTextItem(std::shared_ptr<SceneTextItem> item)
{
    dropRootText();
    m_rootText = std::move(item);
    if (!m_rootText)
        return;
    m_rootText->id = crdt::Id(0, 2);
    m_rootText->setHost(this);
    hookUpRootText();
}

void Scene::clearRootDocument()
{
    dropRootText();
    Q_EMIT rootDocumentBoundingRectChanged(defaultRootTextRect());
}

void Scene::dropRootText()
{
    // The managers point at the text; they go first.
    m_helpers->rootTextDropped();
    if (m_rootText) {
        // Another owner may keep the item alive; its signals no longer concern this scene.
        m_rootText->disconnect(this);
        m_rootText.reset();
    }
}

// Needs m_rootText to be set. The connections come before the relayout so that size changes it
// causes reach the scene; the bounds and the rectangle are then announced once more, for the case
// that the relayout changes nothing.
void Scene::hookUpRootText()
{
    connect(m_rootText.get(), &SceneTextItem::heightChanged, this, &Scene::onRootTextHeightChanged);
    connect(m_rootText.get(), &SceneTextItem::lengthChanged, this,
            &Scene::rootDocumentLengthChanged);
    connect(m_rootText.get(), &SceneTextItem::textWidthChanged, this,
            &Scene::onRootTextWidthChanged);
    m_helpers->rootTextAttached(*m_rootText);
    m_rootText->setReflowWidth(m_maxWidth);
    m_rootText->relayout();
    updateSceneBounds();
    Q_EMIT rootDocumentBoundingRectChanged(rootDocumentBoundingRect());
    Q_EMIT hasRootDocumentChanged(true);
}

void Scene::onRootTextHeightChanged()
{
    updateSceneBounds();
    Q_EMIT rootDocumentBoundingRectChanged(rootDocumentBoundingRect());
}

// The bounds are brought up to date before the width is announced, so a listener that asks for the
// rectangle gets the new one.
void Scene::onRootTextWidthChanged(double width)
{
    onRootTextHeightChanged();
    Q_EMIT rootDocumentTextWidthChanged(width);
}

int Scene::rootDocumentLength() const
{
    return m_rootText ? m_rootText->length() : 0;
}

double Scene::rootDocumentTextWidth() const
{
    return m_rootText ? m_rootText->layoutDocument()->textWidth() : 0;
}

void Scene::setRootDocumentVisible(bool visible)
{
    // Returning here also keeps the register's timestamp: setting the same value again does not
    // count as an edit.
    if (m_info.rootDocumentVisible.value == visible)
        return;
    LOG_DEBUG(lcScene, "(scene) root document visible {}", visible);
    writeRegister(m_info.rootDocumentVisible, visible);
    // An empty text shows nothing, so no area needs repainting.
    if (m_rootText && m_rootText->length() > 0)
        markDirty(m_rootText->boundingRect(), crdt::Id());
    Q_EMIT rootDocumentVisibleChanged(visible);
}

// The stored preference counts only if it was ever written, which a nonzero counter shows, and is
// not None. Otherwise m_textLayout decides.
Scene::PreferredLayout Scene::rootDocumentPreferredTextLayout() const
{
    const crdt::LwwRegister<std::int32_t> &preferred = m_info.preferredLayout;
    if (preferred.timestamp.counter() != 0
        && preferred.value != static_cast<std::int32_t>(PreferredLayout::None))
        return static_cast<PreferredLayout>(preferred.value);
    return static_cast<PreferredLayout>(m_textLayout);
}

// Writes the register even for an unchanged layout. m_textLayout must be set before the relayout
// or the signal, because defaultRootTextRect() reads it.
void Scene::setRootDocumentPreferredTextLayout(PreferredLayout layout)
{
    writeRegister(m_info.preferredLayout, static_cast<std::int32_t>(layout));
    m_textLayout = static_cast<std::int32_t>(layout);
    if (m_rootText)
        m_rootText->relayout();
    else
        Q_EMIT rootDocumentBoundingRectChanged(defaultRootTextRect());
    Q_EMIT rootDocumentPreferredTextLayoutChanged(layout);
}

// The width is set under a fresh id from the tree, while applyRootDocumentTextWidth() sets it
// without one. For a width of 1152 the left edge goes to -576.
void Scene::setRootDocumentTextWidth(double width)
{
    if (!m_rootText)
        return;
    m_rootText->setPosition(QPointF(-width / 2, rootTextTop));
    m_rootText->updateTextWidth(width, m_tree.nextId());
    m_rootText->setInlineImageWidth(width);
}

void Scene::applyRootDocumentTextWidth(double width)
{
    if (!m_rootText)
        return;
    m_rootText->setPosition(QPointF(-width / 2, rootTextTop));
    m_rootText->setTextWidth(width);
    m_rootText->setInlineImageWidth(width);
}

void Scene::setMaxWidth(double width)
{
    m_maxWidth = width;
    if (m_rootText)
        m_rootText->setReflowWidth(width);
    else
        Q_EMIT rootDocumentBoundingRectChanged(defaultRootTextRect());
}

// Goes by m_textLayout alone, not by the stored preference. Narrow gives x = -370 and width 740; a
// layout without a case gives width 0.
QRectF Scene::defaultRootTextRect() const
{
    double width = 0;
    switch (static_cast<PreferredLayout>(m_textLayout)) {
    case PreferredLayout::Narrow:
        width = narrowRootTextWidth;
        break;
    case PreferredLayout::Medium:
        width = mediumRootTextWidth;
        break;
    case PreferredLayout::Wide:
        width = wideRootTextWidth;
        break;
    case PreferredLayout::Reflow:
        width = m_maxWidth;
        break;
    default:
        break;
    }
    return QRectF(-width / 2, 0, width, 0);
}

void Scene::updatePageStats()
{
    if (m_rootText) {
        const QTextDocument &layout = *m_rootText->layoutDocument();
        // Qt counts the closing paragraph separator too, so even an empty text gives 1. Without a
        // root text both numbers keep their former values.
        m_stats.textChars = static_cast<std::uint32_t>(layout.characterCount());
        m_stats.textLines = static_cast<std::uint32_t>(layout.lineCount());
    }
    // Adds one for each call while the flag is set, not one for each key press.
    if (m_keyboardUsed)
        ++m_stats.keyboardCount;
}

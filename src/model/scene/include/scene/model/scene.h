#pragma once

// The in-memory content of one notebook page: the CRDT tree of layers and groups with their
// items, the root text, the page settings merged between authors, the page statistics and
// migration record the page file stores, the blocks this version cannot decode, and the
// helpers that work on the page (undo stack, text front end, anchors, checkboxes, template,
// image table, foreign background).
//
// A scene is created, changed and destroyed on its document's worker thread. Tile jobs on
// the global thread pool run the render pass, which reads the scene; the root text is
// painted under the process-wide text-rendering mutex and images are decoded under the
// image table's own mutex. Nothing else locks a scene.

#include "scene/items/line.h"
#include "scene/items/sceneresourcemanager.h"
#include "scene/model/foreignbackground.h"
#include "scene/model/migrationinfo.h"
#include "scene/model/pagestats.h"
#include "scene/model/scene-helpers.h"
#include "scene/model/scene-info.h"
#include "scene/model/scene-localization.h"
#include "scene/model/scenelink.h"
#include "scene/model/scenetree.h"
#include "scene/text/scenetextitem.h"
#include "scene/text/texthost.h"

#include "crdt/id.h"
#include "crdt/uuidindexmap.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class SceneActionStack;
class SceneAnchorManager;
class SceneCheckboxManager;
struct SceneClipboardText;
class SceneParticipant;
class SceneRenderContext;
class SceneTemplateRenderer;

namespace scene {
class ItemVisitor;

// The whole scene, for marking everything dirty.
inline constexpr QRectF unboundedRect(-536870911, -536870911, 1073741822, 1073741822);
} // namespace scene

// A text on the page reaches it as its host; the scene's own callers use its public members.
class Scene : public QObject, public scene::ITextHost
{
    Q_OBJECT
    Q_PROPERTY(bool backgroundVisible READ backgroundVisible WRITE setBackgroundVisible NOTIFY
                   backgroundVisibleChanged)
    Q_PROPERTY(int currentLayer READ currentLayer WRITE setCurrentLayer NOTIFY currentLayerChanged)
    Q_PROPERTY(QRectF boundingRect READ boundingRect NOTIFY boundingRectChanged)
    Q_PROPERTY(QRectF rootDocumentBoundingRect READ rootDocumentBoundingRect NOTIFY
                   rootDocumentBoundingRectChanged)
    Q_PROPERTY(int rootDocumentLength READ rootDocumentLength NOTIFY rootDocumentLengthChanged)
    Q_PROPERTY(bool rootDocumentVisible READ rootDocumentVisible NOTIFY rootDocumentVisibleChanged)

public:
    using PreferredLayout = SceneTextItem::PreferredLayout;

    struct LayerState
    {
        QString name;
        bool visible = true;
        crdt::Id id;

        friend bool operator==(const LayerState &, const LayerState &) = default;
    };

    enum BoundingRectFlag {
        // The layers' bounds.
        Items = 1,
        // The root text's bounds.
        RootDocument = 2,
        // Without hidden layers, and without the root text while it is hidden.
        VisibleOnly = 4,
    };
    Q_DECLARE_FLAGS(BoundingRectFlags, BoundingRectFlag)
    Q_FLAG(BoundingRectFlags)

    // What a page of some size becomes on the device page of its orientation.
    struct DevicePageFit
    {
        QSizeF scaled;
        double scale = 1.0;
        QSizeF page;
    };

    // The storage of a scene that has none: every load and store fails with 1.
    class AllFailIOManager : public scene::ISceneResourceIOManager
    {
    public:
        int loadResource(const QString &name, QByteArray &data) override;
        int persistResource(const QString &name, const QByteArray &data) override;
    };

    // The owner hands the scene the maker of its helpers, which build on the model from the
    // libraries above it (editing's, scene::makeSceneHelpers, for a scene to edit; null for
    // none), so that the model itself calls nothing of a later library. Without a
    // localization manager layers are named "Layer %1"; without storage every image load and
    // store fails.
    explicit Scene(scene::SceneHelpersMaker makeHelpers,
                   std::unique_ptr<ISceneLocalizationManager> localization = {},
                   std::unique_ptr<scene::ISceneResourceIOManager> io
                   = std::make_unique<AllFailIOManager>());
    ~Scene() override;
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    // --- the records, for the page-file readers and writers, actions and controllers
    crdt::UuidIndexMap &authors() { return m_authors; }
    const crdt::UuidIndexMap &authors() const { return m_authors; }
    MigrationInfo &migration() { return m_migration; }
    const MigrationInfo &migration() const { return m_migration; }
    PageStats &stats() { return m_stats; }
    const PageStats &stats() const { return m_stats; }
    SceneInfo &info() { return m_info; }
    const SceneInfo &info() const { return m_info; }
    SceneTree &tree() { return m_tree; }
    const SceneTree &tree() const { return m_tree; }
    const std::shared_ptr<SceneTextItem> &rootText() const { return m_rootText; }
    // The helpers are null once they went, before the tree and the root text, while the
    // scene is destroyed.
    SceneActionStack *actionStack() const { return m_helpers ? m_helpers->actionStack() : nullptr; }
    SceneParticipant *participant() const { return m_helpers ? m_helpers->participant() : nullptr; }
    scene::ITextFrontEnd *textFrontEnd() const
    {
        return m_helpers ? m_helpers->textFrontEnd() : nullptr;
    }
    // Null while there is no root text.
    SceneAnchorManager *anchorManager() const
    {
        return m_helpers ? m_helpers->anchorManager() : nullptr;
    }
    SceneCheckboxManager *checkboxManager() const
    {
        return m_helpers ? m_helpers->checkboxManager() : nullptr;
    }
    SceneTemplateRenderer *templateRenderer() const
    {
        return m_helpers ? m_helpers->templateRenderer() : nullptr;
    }
    SceneResourceManager &resourceManager() { return m_resources; }
    const SceneResourceManager &resourceManager() const { return m_resources; }
    // Whole blocks the reader did not decode, written back behind everything else.
    const std::vector<QByteArray> &rawBlocks() const { return m_rawBlocks; }
    // Keeps one such block, unless an identical one is kept already: reading the same copy
    // again, as every merge of a synced page does, must not pile them up. True when kept.
    bool keepRawBlock(QByteArray block);
    // True from construction or reset until an action is pushed, another copy is
    // integrated or a legacy file is read.
    bool pristine() const { return m_pristine; }
    void setPristine(bool pristine) { m_pristine = pristine; }
    // The keyboard was used on this page since it was opened.
    bool keyboardUsed() const { return m_keyboardUsed; }
    void setKeyboardUsed(bool used) { m_keyboardUsed = used; }
    std::uint16_t authorIndex() const { return m_authorIndex; }
    // Null until setAuthor; actions are refused while it is.
    const QUuid &authorUuid() const { return m_authorUuid; }

    // --- loading and authors
    // Empties the scene for (re)loading. Mode 1 (the legacy reader) keeps the root text.
    void reset(int mode);
    void setAuthor(const QUuid &author, bool onDevice, bool flag);

    // --- root text
    void createRootDocument(std::optional<double> width = std::nullopt);
    // A root text built by a reader.
    void setRootTextItem(std::shared_ptr<SceneTextItem> item);
    void clearRootDocument();
    int rootDocumentLength() const;
    double rootDocumentTextWidth() const;
    bool rootDocumentVisible() const { return m_info.rootDocumentVisible.value; }
    void setRootDocumentVisible(bool visible);
    PreferredLayout rootDocumentPreferredTextLayout() const;
    void setRootDocumentPreferredTextLayout(PreferredLayout layout);
    // Moves the root text to (-width / 2, 234) and gives it the width, recorded or not.
    void setRootDocumentTextWidth(double width);
    void applyRootDocumentTextWidth(double width);
    // The width of the Reflow layout.
    void setMaxWidth(double width);
    double maxWidth() const { return m_maxWidth; }

    // --- settings
    bool backgroundVisible() const { return m_info.backgroundVisible.value; }
    void setBackgroundVisible(bool visible);
    bool notePage() const { return m_notePage; }
    void setNotePage(bool note);

    // --- layers: the group nodes right under the root node, in its item order
    QList<LayerState> layerStates() const;
    int layerCount() const;
    // The null id out of range.
    crdt::Id layerIdAt(int index) const;
    // -1 when no layer has id.
    int layerIndexOf(crdt::Id id) const;
    // 0 when the stored current layer names no layer.
    int currentLayer() const;
    void setCurrentLayer(int index);
    void notifyLayerStatesChanged();
    // A default name no layer has yet, counting from index + 1 (-1: after the last layer).
    QString newLayerName(int index) const;
    void setLayerNames(const QList<QString> &names);
    void ensureLayer();
    // Up to 10 layers.
    void addLayer();
    bool hasContent() const;

    // --- strokes
    // A finished stroke into the layer, as one undo step: 0 added as a line, 1 anchored to
    // the text, 2 taken by the checkboxes as a toggle (no ink), 3 refused (an empty stroke,
    // an invalid layer or tool, or an edit the stack did not take).
    int addLine(crdt::Id layerId, const ::Line &line);
    // A highlighter stroke as a highlight of the whole words of the text under it (the root
    // text, else the foreign background's text), one undo step; false when refused or when
    // it marks no text.
    bool addSnappedHighlightLine(crdt::Id layerId, const ::Line &line);

    // --- geometry and dirty tracking
    QRectF calculateBoundingRect(BoundingRectFlags flags) const;
    void updateBoundingRects(BoundingRectFlags flags);
    void extendBoundingRect(const QRectF &rect);
    QRectF boundingRect() const { return m_boundingRect; }
    QRectF itemsBoundingRect() const { return m_itemsBoundingRect; }
    QRectF rootDocumentBoundingRect() const;
    QRectF boundingRectWithPendingLines() const;
    // rect moved by the origin of node; unchanged for a null id or a node the tree lacks.
    QRectF mapRectFromNode(const QRectF &rect, crdt::Id node) const;
    QSizeF explicitPaperSize() const { return m_info.lwwPaperSizeF.value; }
    void setExplicitPaperSize(const QSizeF &size);
    QRectF paperPortraitBounds() const;
    QRectF paperNoteBounds() const;
    // The stored rect when set, else paperNoteBounds.
    QRectF primaryContentRect() const;
    void setPrimaryContentRect(const QRectF &rect);
    QRectF extendedContentRect() const { return m_info.extendedContentRect.value; }
    void setExtendedContentRect(const QRectF &rect);
    // What an export of the page covers: the paper of the orientation the content fits,
    // grown down to the content's bottom plus a margin.
    QRectF pageRect(bool noteWidth) const;
    // The one rule of a page's extent, which the editor, the exports, the thumbnails and a
    // paste all follow: pageRect for a portrait paper of that size (empty: the default paper)
    // and that content, in scene coordinates. noteWidth asks for the landscape page.
    static QRectF pageRectFor(const QSizeF &paperSize, const QRectF &content, bool noteWidth);
    static DevicePageFit fitToDevicePage(const QSizeF &size);
    // Unites rect, in the coordinates of node parent (a null id: scene coordinates), into the
    // area that changed since the last flush.
    QRectF &markDirty(const QRectF &rect, crdt::Id parent);
    // Emits changed once with the area marked since the last flush, when there is one.
    void flushChanges();

    // --- foreign background
    // Null when the page has none.
    scene::IForeignLayer *foreignLayer() const { return m_foreignLayer.get(); }
    void setForeignLayer(std::unique_ptr<scene::IForeignLayer> layer);
    // The link under point (scene coordinates): a page link, else a checkbox; empty when none.
    SceneLink linkAt(const QPointF &point) const;

    // --- painting, content walks, resources
    void render(SceneRenderContext &context);
    // The root text, then every item of the tree, nested groups entered.
    void accept(scene::ItemVisitor &visitor);
    // Converts items written for a page of another orientation and size.
    void migrateFromOrientation(Qt::Orientation orientation, const QSizeF &size);
    // The resource names that the scene's items and inline images still refer to.
    std::set<QString> referencedResources() const;
    // True on the first call and whenever referencedResources differs from the last call.
    bool hasResourceChanges();
    void updatePageStats();

    bool operator==(const Scene &other) const;
    bool operator!=(const Scene &other) const { return !(*this == other); }

Q_SIGNALS:
    void currentLayerChanged(int layer);
    void layerStatesChanged(const QList<Scene::LayerState> &layers);
    void backgroundVisibleChanged(bool visible);
    void textCopied(const SceneClipboardText &content);
    void hasRootDocumentChanged(bool hasRootDoc);
    void boundingRectChanged(const QRectF &boundingRect);
    void itemsBoundingRectChanged(const QRectF &boundingRect);
    void rootDocumentBoundingRectChanged(const QRectF &boundingRect);
    void rootDocumentLengthChanged(int length);
    void rootDocumentVisibleChanged(bool visible);
    void rootDocumentTextWidthChanged(double width);
    void rootDocumentPreferredTextLayoutChanged(SceneTextItem::PreferredLayout preference);
    void primaryContentRectChanged(const QRectF &rect);
    bool notePageChanged(bool note);
    void areaSelected(int layer, const QRectF &area);
    void selectionCleared();
    void itemEditSetChanged(bool hasItems);
    void textSelected();
    void penTapRepeated();
    void explicitPaperSizeChanged(const QSizeF &size);
    void paperPortraitBoundsChanged(const QRectF &rect);
    void paperNoteBoundsChanged(const QRectF &rect);
    void extendedContentRectChanged(const QRectF &rect);
    void glyphsSelected(const QList<QRectF> &selectedAreas, const QString &text);
    void changed(const QRectF &area);

private:
    template<typename T>
    void writeRegister(crdt::LwwRegister<T> &reg, T value)
    {
        reg.value = std::move(value);
        reg.timestamp = m_tree.nextId();
    }
    void addFirstLayer();
    SceneTreeNode &rootNode() const;
    // Without the signal; the anchor and checkbox managers go with it.
    void dropRootText();
    void hookUpRootText();
    // boundingRect from the items rect and the root text, announced when it changed.
    void updateSceneBounds();
    void onRootTextHeightChanged();
    void onRootTextWidthChanged(double width);
    QRectF defaultRootTextRect() const;
    ISceneLocalizationManager &localization() const { return *m_localization; }

    // --- the host of the root text
    Scene *textScene() override { return this; }
    void markTextDirty(const QRectF &pageArea) override;
    QRectF pageBounds() const override;
    // The bottom of the foreign page's text and pictures above the band where new typed text
    // goes; none without any of them below the root text's top.
    std::optional<double> foreignContentBottom() const;
    PreferredLayout layoutPreferenceFor(const SceneTextItem &text) const override;
    SceneResourceManager &textImages() override { return m_resources; }
    void glyphRangeMoved(crdt::Id node, const QRectF &area) override;

    // Declared in this order so that they are destroyed in the reverse one.
    crdt::UuidIndexMap m_authors;
    MigrationInfo m_migration;
    PageStats m_stats;
    SceneInfo m_info;
    SceneTree m_tree;
    std::shared_ptr<SceneTextItem> m_rootText;
    std::uint16_t m_authorIndex = 0;
    QUuid m_authorUuid;
    QRectF m_dirtyRect;
    QRectF m_boundingRect;
    QRectF m_itemsBoundingRect;
    std::optional<QRectF> m_primaryContentRect;
    double m_maxWidth = 0;
    std::int32_t m_textLayout = static_cast<std::int32_t>(PreferredLayout::Medium);
    bool m_notePage = true;
    bool m_pristine = true;
    bool m_keyboardUsed = false;
    std::unique_ptr<scene::ForeignLayerAdaptor> m_foreignLayer;
    // The vertical extents of the foreign page's lines of glyphs and its pictures, merged and
    // in order; made once per layer, which never changes.
    mutable std::optional<std::vector<std::pair<double, double>>> m_foreignRows;
    std::vector<QByteArray> m_rawBlocks;
    QSet<QByteArray> m_rawBlockSet;
    std::unique_ptr<scene::ISceneHelpers> m_helpers;
    std::unique_ptr<ISceneLocalizationManager> m_localization;
    SceneResourceManager m_resources;
    std::optional<std::vector<QString>> m_lastResourceNames;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Scene::BoundingRectFlags)
Q_DECLARE_METATYPE(Scene::LayerState)

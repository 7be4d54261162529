#pragma once

// Keeps the handwriting of a page attached to its typed text. Strokes and images written
// over or beside the root text are gathered into group nodes of the scene tree; each group
// carries an anchor, the id of one character of the text (or one of two reserved ids
// before the start and after the end), and its items are stored relative to the point of
// that character, so the group moves with the text while it is typed, removed or laid out
// again.
//
// The manager keeps one record per anchored group, sorted by the text position of the
// anchor. Creating, regrouping and removing groups are actions pushed on the scene's stack
// and undo together with the edit that caused them; following a text edit changes records,
// origins and anchor ids directly, since the edit itself is undoable.
//
// One manager per scene, made with the scene's root text; it lives on the document's
// worker thread. It starts inactive: activate subscribes it to the text's edits and
// rebuilds the records.

#include "scene/actions/sceneaction.h"
#include "scene/anchors/proximitychecker.h"
#include "scene/items/sceneitem.h"
#include "scene/text/anchoredgroup.h"

#include "crdt/id.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class Scene;
class SceneGroupItem;
class SceneRenderContext;
class SceneTextItem;
class SceneTreeNode;

// One anchored group and the text position of its anchor character.
struct AnchorRecord
{
    std::shared_ptr<SceneTreeNode> node;
    int index = -1;
};

// Copies of the items without ids, moved by offset; with keepSource each records the item
// it was copied from (that item's own source when it has one).
QList<SceneItemPtr> copyItems(const QList<SceneItemPtr> &items, QPointF offset, bool keepSource);

class SceneAnchorManager : public QObject
{
    Q_OBJECT

public:
    // Which layer receives groups put back into the text.
    enum class InsertMode : int {
        CurrentLayer = 0,
        // The group's source layer while the scene still has it.
        MatchSourceLayer = 1,
    };
    Q_ENUM(InsertMode)

    // How a group follows its anchor; stored in the node's anchorMode.
    enum AnchorMode : int {
        None = 0,
        // Handwriting over the text: follows its character in x and y.
        Bidirectional = 1,
        // Handwriting beside the text: follows in y only.
        Vertical = 2,
    };

    static constexpr crdt::Id BeforeStartAnchorId {0, crdt::Id::maxCounter - 1};
    static constexpr crdt::Id EndOfDocumentAnchorId {0, crdt::Id::maxCounter};
    // The position of a record attached while the manager was inactive.
    static constexpr int unresolvedIndex = std::numeric_limits<int>::min();

    // Handwriting leaving a text range with copied or moved text, and entering it again
    // where the text lands.
    using AnchoredGroup = SceneAnchoredGroup;

    // What a layer holds near new handwriting.
    struct Overlaps
    {
        // Loose items near the new ones.
        QList<SceneItemPtr> items;
        // Group items of anchored groups of the same kind near the new ones.
        QList<SceneItemPtr> groups;
        // The other clusters of loose items.
        QList<ProximityChecker::Cluster> clusters;
    };

    explicit SceneAnchorManager(SceneTextItem *text);
    ~SceneAnchorManager() override;

    SceneTextItem *rootText() const { return m_text; }
    // 4 mm: how near handwriting beside the text must be to join a group.
    float threshold() const { return m_threshold; }
    const std::vector<AnchorRecord> &anchors() const { return m_anchors; }
    // PELLOMA_VISUALIZE_ANCHORS was set when the manager was made.
    bool visualizationEnabled() const { return m_visualize; }
    void paintDebug(SceneRenderContext &context);

    // Activating again while active keeps the one subscription and rebuilds the records.
    bool isActive() const { return !m_connections.isEmpty(); }
    void activate();
    void deactivate();

    // --- anchoring new handwriting; all actions of one call end up as one undo step
    void anchorItem(const QList<SceneItemPtr> &items, crdt::Id layerId, int mode,
                    bool skipOverlaps);
    void anchorItem(const SceneItemPtr &item, crdt::Id layerId, int mode);
    // A group that already carries anchor data (read from a page file).
    void attachAnchor(const std::shared_ptr<SceneTreeNode> &node);
    // Gathers the loose items of every layer into anchored groups, once per manager.
    void buildInitialAnchors();

    // --- the handwriting of a text range
    std::vector<crdt::Id> anchoredGroupIds(int from, int to) const;
    QList<AnchoredGroup> anchoredItems(int from, int to) const;
    // Three actions per group anchored in the range; the caller pushes them.
    QList<SceneActionPtr> createRemoveAnchorActions(int start, int length) const;
    // The anchor removals of every group directly in the layer, into macro.
    void createRemoveAnchorAction(crdt::Id layerId, SceneMacroAction *macro) const;
    // Null when the node has no record.
    SceneActionPtr findAnchor(const SceneTreeNode *node) const;
    void dumpAnchors() const;

    // --- building groups
    Overlaps overlaps(const QList<SceneItemPtr> &layerItems, const QList<SceneItemPtr> &newItems,
                      double distance, bool overText) const;
    void buildGroup(const QList<SceneItemPtr> &newItems, bool overText, crdt::Id layerId,
                    const QList<SceneItemPtr> &looseItems, const QList<SceneItemPtr> &groups);
    void insertAnchoredItems(int position, const QList<AnchoredGroup> &entries, InsertMode mode);

    // --- following the text
    void update(SceneTextItem *text, int index, int delta);
    void rebuildAnchors();
    // Empty (no node) for a record to drop.
    AnchorRecord refreshAnchor(const AnchorRecord &record);
    // Groups anchored after the text end anchor again, once pending newlines are real.
    void reanchorAfterEdit();

    // --- after erasing and transforming
    void deleteAnchoredItems(crdt::Id layerId, SceneTreeNode &node);
    void reanchor(const std::shared_ptr<SceneTreeNode> &node);
    void reanchorGroup(SceneTreeNode &node);
    std::shared_ptr<SceneGroupItem> groupItemOfNode(const SceneTreeNode &node) const;

    // --- positions and the record table
    crdt::Id idOfIndex(int index) const;
    int indexOfId(crdt::Id id) const;
    // The caret point of the index clamped to the text.
    QPointF anchorPoint(int index) const;
    int indexAtPoint(QPointF point) const;
    bool isItemOverText(const SceneItem &item) const;
    void insertAnchorRecord(const AnchorRecord &record);
    void removeAnchorRecord(const std::shared_ptr<SceneTreeNode> &node);
    // Pushes the removal of the node's record; a warning when it has none.
    void removeAnchorOfNode(const SceneTreeNode &node);

private:
    Scene *scene() const;
    std::vector<AnchorRecord>::const_iterator recordOf(const SceneTreeNode *node) const;
    std::vector<AnchorRecord>::iterator lowerBound(int index);
    std::vector<AnchorRecord>::const_iterator lowerBound(int index) const;
    // The band between the baselines of two positions, for vertical groups.
    std::pair<double, double> band(int from, int to) const;
    bool insideBand(const SceneTreeNode &node, std::pair<double, double> band) const;
    void push(SceneActionPtr action) const;

    SceneTextItem *m_text;
    const float m_threshold;
    std::vector<AnchorRecord> m_anchors;
    bool m_initialAnchorsBuilt = false;
    bool m_visualize = false;
    QList<QMetaObject::Connection> m_connections;
};

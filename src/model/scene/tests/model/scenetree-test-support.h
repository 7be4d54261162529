#pragma once

// A scene tree with two layers under the root, move records and log text for scene tree
// tests.

#include "model/scenetreenode-test-support.h"

#include "scene/model/scenetree.h"

#include "crdt/tree.h"

#include "testsupport/category-log.h"

#include <string>

namespace scenetest {

// One message a line.
inline std::string sceneTreeMessages(const qztest::CategoryLogCapture &log)
{
    std::string text;
    for (const QString &message : log.messages())
        text += message.toStdString() + "\n";
    return text;
}

inline crdt::Tree::Move creationRecord(crdt::Id id, crdt::Id parent)
{
    crdt::Tree::Move record;
    record.id = id;
    record.update.parent = parent;
    return record;
}

// Author 1; layer 1:11 and other 1:13 under the root.
struct TwoLayerTree
{
    TwoLayerTree() : authors(testAuthors()), tree(nullptr, &authors)
    {
        tree.setAuthor(1);
        layer = tree.addNode(SceneTree::rootId, QString(), -1);
        other = tree.addNode(SceneTree::rootId, QString(), -1);
    }

    crdt::UuidIndexMap authors;
    SceneTree tree;
    crdt::Id layer;
    crdt::Id other;
};

} // namespace scenetest

/*
 * Checks the JSON form of a scene: the records it holds, the order of its tree elements and the
 * refusal of an entry that cannot be written. The tests change the fixture's scene first, then
 * call writeJson() and compare the parsed object with literal values. The raw bytes of that call
 * stay in written_ for the failure test.
 */
#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"

#include "scene/model/scene.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/pagefile/scenefile.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace scenefiletest {
namespace {

class SceneFileJson : public qztest::SceneTest
{
protected:
    // Writes the scene into memory and parses the result. QJsonDocument::fromJson() turns empty or
    // malformed bytes into a null document, so a failed write can come back as an empty object;
    // pass ok to notice it.
    QJsonObject writeJson(bool *ok = nullptr)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const bool written = SceneFile::writeJsonSceneFile(&buffer, scene.get());
        if (ok)
            *ok = written;
        written_ = buffer.data();
        return QJsonDocument::fromJson(buffer.data()).object();
    }

    // The array elements whose only tag key is name.
    QJsonArray elements(const QJsonObject &document, const QString &name)
    {
        QJsonArray found;
        for (const QJsonValue &value : document.value(QStringLiteral("Array")).toArray()) {
            if (value.toObject().contains(name))
                found.append(value);
        }
        return found;
    }

    // Bytes of the latest writeJson() call, replaced by the next one. The parsed object alone
    // cannot tell empty output from unparsable output.
    QByteArray written_;
};

TEST_F(SceneFileJson, DocumentHoldsTheHeadRecords)
{
    scene->stats().loads = 6;
    scene->migration().migrationId = crdt::Id(2, 9);
    scene->migration().device = 1;
    scene->migration().migratedLegacy = 7;
    const QJsonObject document = writeJson();

    // No root text: no key for it.
    EXPECT_EQ(document.keys(),
              (QStringList {"Array", "MigrationInfo", "PageStats", "SceneInfo", "Uuid2Index"}));
    // migratedLegacy appears under the bare key "3", and the id as its two parts joined by a
    // colon.
    EXPECT_EQ(document.value("MigrationInfo").toObject(),
              (QJsonObject {{"migrationId", "2:9"}, {"device", 1}, {"3", 7}}));
    // Set to 6 above, written as 7: the record counts one load more than the scene did before the
    // call.
    EXPECT_EQ(document.value("PageStats").toObject().value("loads").toInt(), 7);

    const QJsonObject info = document.value("SceneInfo").toObject();
    EXPECT_EQ(info.value("paperSize").toObject(),
              (QJsonObject {{"first", 1404}, {"second", 1872}}));
    EXPECT_EQ(info.value("lwwPaperSizeF").toObject().value("value").toObject(),
              (QJsonObject {{"first", 1404.0}, {"second", 1872.0}}));
    EXPECT_FALSE(info.contains("maxWidth"));

    scene->createRootDocument();
    EXPECT_TRUE(writeJson().contains("RootText"));
}

TEST_F(SceneFileJson, TreeElementsComeInWriterOrder)
{
    scene->setAuthor(QUuid(QStringLiteral("{a1000000-0000-4000-8000-000000000001}")), false, false);
    layer(0).appendItem(scenetest::lineItem(Line::Ballpointv2));
    layer(0).setAnchorId(crdt::Id(1, 77));
    SceneTreeNode::ItemRun tombstone;
    tombstone.id = crdt::Id(1, 300);
    tombstone.deletedLength = 2;
    layer(0).integrate(tombstone);

    const QJsonObject document = writeJson();
    QStringList kinds;
    for (const QJsonValue &value : document.value("Array").toArray()) {
        const QJsonObject element = value.toObject();
        // An element may hold "version" and "minVersion" beside its tag. QJsonObject::keys() is
        // sorted and capitals come before small letters, so "CrdtLineItem" precedes both and the
        // first key is the tag.
        kinds.append(element.keys().first());
    }
    // One move, the root and the layer, the root's group item, the line, the tombstone.
    EXPECT_EQ(kinds,
              (QStringList {"SceneTreeMove", "SceneTreeNode", "SceneTreeNode", "CrdtGroupItem",
                            "CrdtLineItem", "CrdtTombstoneItem"}));

    const QJsonObject move = elements(document, "SceneTreeMove")[0].toObject();
    EXPECT_EQ(move.value("SceneTreeMove").toObject().value("update").toObject(),
              (QJsonObject {{"parent", "0:1"}, {"value", QJsonObject()}}));

    const QJsonArray nodes = elements(document, "SceneTreeNode");
    const QJsonObject root = nodes[0].toObject().value("SceneTreeNode").toObject();
    const QJsonObject anchored = nodes[1].toObject().value("SceneTreeNode").toObject();
    EXPECT_EQ(root.keys(), (QStringList {"id", "name", "node"}));
    EXPECT_EQ(anchored.keys(),
              (QStringList {"AnchorInitialOriginX", "anchorId", "anchorMode", "anchorThreshold",
                            "id", "name", "node"}));

    const QJsonObject line = elements(document, "CrdtLineItem")[0].toObject();
    EXPECT_EQ(line.value("version").toInt(), 2);
    EXPECT_EQ(line.value("minVersion").toInt(), 2);
    EXPECT_TRUE(line.value("CrdtLineItem").toObject().value("value").toObject().contains("points"));

    const QJsonObject dead = elements(document, "CrdtTombstoneItem")[0].toObject();
    // Comparing the whole element also shows that no version keys stand beside this tag, unlike
    // the line item's.
    EXPECT_EQ(dead,
              (QJsonObject {{"CrdtTombstoneItem",
                             QJsonObject {{"parentId", "0:11"},
                                          {"id", "1:300"},
                                          {"left", "0:0"},
                                          {"right", "0:0"},
                                          {"deletedLength", 2}}}}));
}

TEST_F(SceneFileJson, EntryOfUnknownKindWritesNothing)
{
    // The run gets neither an item nor a deletedLength, so unlike the tombstone in the test before
    // it matches no kind the writer can name.
    SceneTreeNode::ItemRun run;
    run.id = crdt::Id(1, 300);
    layer(0).integrate(run);
    qztest::CategoryLogCapture log("qz.scenefile");
    bool ok = true;
    writeJson(&ok);
    EXPECT_FALSE(ok);
    // The refusal leaves no partial document behind, not even the head records.
    EXPECT_TRUE(written_.isEmpty());
    EXPECT_EQ(log.messages(), (std::vector<QString> {"Attempt to write an item of unknown type"}));
}

} // namespace
} // namespace scenefiletest

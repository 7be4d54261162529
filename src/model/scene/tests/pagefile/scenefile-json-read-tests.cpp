/*
 * Tests reading a page back from its JSON form. Most tests let the fixture's scene write a
 * document, change that document as a QJsonObject, read it into a second scene and look at the
 * tree, the log or the page file made from the copy. Two parameterised suites carry the bulk: one
 * fills scenes and demands identical page files, the other appends a single element and checks
 * result and warnings. A read that fails part way keeps what it had already taken in. The final
 * test works one level lower, on the value reader of a single line.
 */
#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"
#include "pagefile/scenefile-test-support.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/pagefile/blockheader.h"
#include "scene/pagefile/scenefile.h"
#include "scene/serialization/json-source.h"
#include "scene/serialization/line-codec.h"
#include "scene/text/sceneglyphrange.h"
#include "scene/text/scenetextitem.h"

#include "crdt/paragraphformatting.h"
#include "crdt/uuid.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scenefiletest {
namespace {

// Three distinct authors: A and B write the pages, while the third belongs to a reading scene, so
// that indices have to be merged and cannot match by chance.
const QUuid kJsonWriterA(QStringLiteral("{a1000000-0000-4000-8000-0000000000a1}"));
const QUuid kJsonWriterB(QStringLiteral("{b2000000-0000-4000-8000-0000000000b2}"));
const QUuid kJsonReader(QStringLiteral("{c3000000-0000-4000-8000-0000000000c3}"));

QJsonObject jsonDocumentOf(const Scene &scene)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(SceneFile::writeJsonSceneFile(&buffer, &scene));
    // Text that does not parse would give an empty object here, so a broken writer shows up in the
    // tests as missing elements.
    return QJsonDocument::fromJson(buffer.data()).object();
}

bool readJson(const QByteArray &text, Scene &scene)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return SceneFile::readJsonSceneFile(&buffer, &scene);
}

bool readJson(const QJsonObject &document, Scene &scene)
{
    // Goes through text again instead of handing the object over, so edited documents take the
    // same way through the parser as a stored file.
    return readJson(QJsonDocument(document).toJson(), scene);
}

// A point whose every field is set, so that each survives the float form.
LinePoint fullPoint(float x, float y)
{
    LinePoint p = scenetest::point(x, y, 3.25f);
    p.setSpeed(2.5f);
    p.setDirection(1.2f);
    p.setPressure(0.7f);
    return p;
}

void addLines(Scene &scene)
{
    // Relies on the scene having a first layer, as the result of findNode is dereferenced
    // unchecked.
    SceneTreeNode &layer = *scene.tree().findNode(scene.layerIdAt(0));
    layer.appendItem(
        scenetest::lineItem(Line::Ballpointv2, {fullPoint(1.5f, 2), fullPoint(30, 40)}));
    auto coloured = scenetest::lineItem(Line::Fineliner, {fullPoint(-4, 8.75f)}, Line::ArgbCode);
    // The top bit is set, so the code exceeds the range of a signed 32-bit number and tests that
    // the JSON form brings it back whole.
    coloured->line.argbCode = 0x80FF0010u;
    coloured->line.setThicknessScale(1.75);
    coloured->line.startingLength = 12.5f;
    coloured->lineGroupId = crdt::Id(1, 4242);
    layer.appendItem(coloured);
    // A line without points has to survive the copy as well.
    layer.appendItem(scenetest::lineItem(Line::Pencilv2, {}));
}

// style: the one paragraph style the text holds (a map of two would come back in another
// order).
void addRootText(Scene &scene,
                 const crdt::ParagraphFormatting::StyleObject &style = crdt::styleFromCode(2))
{
    // Has to come first: the root text is dereferenced on the next line and exists only once the
    // document has been created.
    scene.createRootDocument();
    SceneTextItem &text = *scene.rootText();
    qztest::typeText(text, QStringLiteral("Hello page\nsecond"));
    text.setPosition(QPointF(120, 340));
    // The ids in this function name author 1, the index that setAuthor gives to the first author
    // of a scene.
    text.textSettings().textWidth = {900, crdt::Id(1, 705)};
    text.setTextWidth(900);
    text.crdtDocument().paragraphs().set(crdt::Id(1, 700), style, crdt::Id(1, 701));
}

// One scene of the round trip suite. The name becomes part of the test's name, so it must be
// unique and consist of letters and digits; fill receives the fixture's scene and puts the content
// in.
struct RoundTripCase
{
    const char *name;
    std::function<void(Scene &)> fill;
};

class SceneFileJsonReadRoundTrip : public qztest::SceneTest,
                                   public testing::WithParamInterface<RoundTripCase>
{ };

// What the JSON form holds is read back whole: the page file of the copy is the page file
// of the original, byte for byte (ids, registers, points, ranges, groups, the root text
// and its styles).
TEST_P(SceneFileJsonReadRoundTrip, CopyStoresTheSamePageFile)
{
    GetParam().fill(*scene);
    // The copy is given no author of its own. With one, the authors of the file would move to
    // higher indices, and the page files could not be equal byte for byte.
    Scene copy {scene::makeSceneHelpers};
    ASSERT_TRUE(readJson(jsonDocumentOf(*scene), copy));
    EXPECT_TRUE(copy.tree() == scene->tree());
    // Compared as hex strings so that a mismatch prints readably.
    EXPECT_EQ(writeBody(copy).toHex().toStdString(), writeBody(*scene).toHex().toStdString());
    // Writing the copy as JSON once more catches differences that the page file would not show.
    EXPECT_EQ(QJsonDocument(jsonDocumentOf(copy)).toJson().toStdString(),
              QJsonDocument(jsonDocumentOf(*scene)).toJson().toStdString());
}

const std::vector<RoundTripCase> kRoundTripCases = {
    {"EmptyPage", [](Scene &) {}},
    {"Lines",
     [](Scene &scene) {
         scene.setAuthor(kJsonWriterA, false, false);
         addLines(scene);
     }},
    {"GroupsAndLayers",
     [](Scene &scene) {
         scene.setAuthor(kJsonWriterA, false, false);
         const crdt::Id layer = scene.layerIdAt(0);
         const crdt::Id group = scene.tree().addNode(layer, QStringLiteral("group"), -1);
         // The line hangs below a group inside the layer, so parent ids other than a layer's are
         // covered.
         scene.tree().findNode(group)->appendItem(scenetest::lineItem(Line::Pencilv2));
         scene.addLayer();
         SceneTreeNode &second = *scene.tree().findNode(scene.layerIdAt(1));
         second.appendItem(scenetest::lineItem(Line::Paintbrushv2));
         second.setAnchorId(crdt::Id(1, 77));
     }},
    {"DeletedLine",
     [](Scene &scene) {
         scene.setAuthor(kJsonWriterA, false, false);
         SceneTreeNode &layer = *scene.tree().findNode(scene.layerIdAt(0));
         layer.appendItem(scenetest::lineItem(Line::Ballpointv2));
         // The first line stays and the second is deleted, so the page holds a living and a
         // deleted item side by side.
         const crdt::Id doomed = layer.appendItem(scenetest::lineItem(Line::Fineliner));
         layer.deleteItemById(doomed);
     }},
    {"RootTextWithStyles",
     [](Scene &scene) {
         scene.setAuthor(kJsonWriterA, false, false);
         addRootText(scene,
                     crdt::ParagraphFormatting::StyleObject::list(crdt::ListType::Checkbox, 2,
                                                                  crdt::CheckState::Checked));
         // A run that is a marker, not text.
         qztest::appendInlineImage(*scene.rootText(),
                                   QUuid(QStringLiteral("{d4000000-0000-4000-8000-0000000000d4}")));
     }},
    {"GlyphRangeOverText",
     [](Scene &scene) {
         scene.setAuthor(kJsonWriterA, false, false);
         // The text is needed first: the range covers "Hello", the first five characters of what
         // addRootText types.
         addRootText(scene);
         scene.tree()
             .findNode(scene.layerIdAt(0))
             ->appendItem(std::make_shared<SceneGlyphRangeItem>(
                 0, 5, QStringLiteral("Hello"),
                 QList<QRectF> {QRectF(10, 20, 50, 12), QRectF(10, 40, 25.5, 12)}, Line::ArgbCode,
                 0x7F00FF00u));
     }},
    {"TwoAuthors",
     [](Scene &scene) {
         scene.setAuthor(kJsonWriterA, false, false);
         addLines(scene);
         // Changing the author between the two layers makes the file hold items with two different
         // author indices.
         scene.setAuthor(kJsonWriterB, false, false);
         scene.addLayer();
         scene.tree()
             .findNode(scene.layerIdAt(1))
             ->appendItem(scenetest::lineItem(Line::Highlighterv2));
     }},
};

INSTANTIATE_TEST_SUITE_P(Scenes, SceneFileJsonReadRoundTrip, testing::ValuesIn(kRoundTripCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Helpers for taking a written document apart and putting it together again. QJsonObject and
// QJsonArray behave as values, so the functions work on copies and the caller's document stays as
// it was.
class SceneFileJsonRead : public qztest::SceneTest
{
protected:
    // The writer's document of the page with one line on its first layer.
    QJsonObject lineDocument()
    {
        // This changes the fixture's scene: a second call would append a second line, so tests
        // call it once and keep the document.
        scene->setAuthor(kJsonWriterA, false, false);
        layer(0).appendItem(scenetest::lineItem(Line::Ballpointv2, {fullPoint(3, 4)}));
        return jsonDocumentOf(*scene);
    }

    static QJsonArray elementsOf(const QJsonObject &document)
    {
        // A document without this key gives an empty array and no error.
        return document.value(QStringLiteral("Array")).toArray();
    }
    static QJsonObject withElements(QJsonObject document, const QJsonArray &elements)
    {
        // The document was passed by value, and insert replaces the array that was there under the
        // same key.
        document.insert(QStringLiteral("Array"), elements);
        return document;
    }
    static qsizetype lineElementAt(const QJsonArray &elements)
    {
        for (qsizetype i = 0; i < elements.size(); ++i) {
            if (elements.at(i).toObject().contains(QStringLiteral("CrdtLineItem")))
                return i;
        }
        // Callers that use the index for a replacement check it first, since -1 is no valid
        // position.
        return -1;
    }
    static int lineCount(const Scene &scene)
    {
        int count = 0;
        // Counts over all nodes of the tree, so lines in groups are included and not just those
        // directly on a layer.
        for (const SceneTree::NodePtr &node : scene.tree().sortedNodes())
            count += static_cast<int>(node->items(SceneItem::Line).size());
        return count;
    }
};

// The reading scene already numbers an author of its own: the file's authors take the next
// indices, and every id read, the items' parents among them, follows.
TEST_F(SceneFileJsonRead, IdsAreTakenIntoTheScenesAuthorTable)
{
    scene->setAuthor(kJsonWriterA, false, false);
    const crdt::Id group = scene->tree().addNode(scene->layerIdAt(0), QStringLiteral("g"), -1);
    const crdt::Id line = scene->tree().findNode(group)->appendItem(
        scenetest::lineItem(Line::Fineliner, {fullPoint(7, 9)}));
    ASSERT_EQ(group.author(), 1);

    Scene copy {scene::makeSceneHelpers};
    // The reader takes index 1 in the copy, which is also the index of writer A in the source. The
    // file's author therefore moves to 2, and an id (1, n) of the file becomes (2, n).
    copy.setAuthor(kJsonReader, false, false);
    ASSERT_TRUE(readJson(jsonDocumentOf(*scene), copy));
    const std::uint16_t author = copy.authors().indexOf(crdt::Uuid::fromQUuid(kJsonWriterA));
    ASSERT_EQ(author, 2);
    const SceneTree::NodePtr node = copy.tree().findNode(crdt::Id(author, group.counter()));
    ASSERT_NE(node, nullptr);
    const QList<SceneItemPtr> lines = node->items(SceneItem::Line);
    // Finding the line under the moved group shows that its parent id was translated; the next
    // check does the same for its own id.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->id, crdt::Id(author, line.counter()));
}

TEST_F(SceneFileJsonRead, AuthorsWithoutRoomInTheScenesTableReadNothing)
{
    const QJsonObject document = lineDocument();
    Scene copy {scene::makeSceneHelpers};
    // 65535 is the highest index a 16-bit author number can hold, so there is no next one for the
    // author of the file.
    copy.authors() = crdt::UuidIndexMap::fromEntries({{crdt::Uuid::fromQUuid(kJsonReader), 65535}});
    const crdt::UuidIndexMap before = copy.authors();
    qztest::CategoryLogCapture log("qz.scenefile");
    EXPECT_FALSE(readJson(document, copy));
    EXPECT_EQ(log.messages(), (std::vector<QString> {"Failed to take in the authors"}));
    // The refusal must come before anything is changed: the table is as it was, and no line was
    // read.
    EXPECT_EQ(copy.authors(), before);
    EXPECT_EQ(lineCount(copy), 0);
}

// The JSON form holds points as floats: a line of a version-1 block is held in the current
// form once read, and must be stored as such, or its points would be taken for 24-byte ones.
TEST_F(SceneFileJsonRead, LineOfAnOlderVersionIsStoredInTheCurrentForm)
{
    QJsonObject document = lineDocument();
    QJsonArray elements = elementsOf(document);
    const qsizetype at = lineElementAt(elements);
    ASSERT_GE(at, 0);
    QJsonObject element = elements.at(at).toObject();
    // Only the version numbers are lowered. The content stays in the form the writer gave it, so
    // the tree must still equal the original.
    element.insert(QStringLiteral("version"), 1);
    element.insert(QStringLiteral("minVersion"), 1);
    elements.replace(at, element);

    Scene copy {scene::makeSceneHelpers};
    ASSERT_TRUE(readJson(withElements(document, elements), copy));
    std::vector<int> lineVersions;
    for (const BlockSummary &summary : splitBlocks(writeBody(copy))) {
        // Tag 5 is the line block. Exactly one is expected, with version 2 although the element
        // said 1.
        if (summary.tag == 5)
            lineVersions.push_back(summary.version);
    }
    EXPECT_EQ(lineVersions, (std::vector<int> {2}));
    EXPECT_TRUE(copy.tree() == scene->tree());
}

// Each top-level value is also found under its tag number.
TEST_F(SceneFileJsonRead, TopLevelValuesAreFoundByTheirNumbers)
{
    addRootText(*scene);
    const QJsonObject named = lineDocument();
    QJsonObject numbered;
    for (auto it = named.begin(); it != named.end(); ++it) {
        const QString key = it.key();
        int tag = -1;
        // Finds the number by trying the tags below 16 and comparing their names. A key that none
        // of them has leaves -1 and ends the test.
        for (int t = 0; t < 16; ++t) {
            if (blockTagName(static_cast<std::uint8_t>(t)) == key)
                tag = t;
        }
        ASSERT_GE(tag, 0) << key.toStdString();
        // The new document holds numbers only, so nothing in it can be found by name.
        numbered.insert(QString::number(tag), it.value());
    }
    Scene copy {scene::makeSceneHelpers};
    copy.setAuthor(kJsonReader, false, false);
    ASSERT_TRUE(readJson(numbered, copy));
    EXPECT_TRUE(copy.tree() == scene->tree());
    ASSERT_NE(copy.rootText(), nullptr);
    EXPECT_EQ(copy.rootText()->crdtDocument().plainText(), QStringLiteral("Hello page\nsecond"));
}

// An element to append and what the read has to make of it. A result of false means that the
// element ended the read, true that it was skipped with a warning. The warnings are the complete
// log of the category, in order.
struct RefusalCase
{
    const char *name;
    QJsonObject element;
    bool result;
    // "@" stands for the element's position in the array.
    std::vector<std::string> warnings;
};

QJsonObject itemElement(const char *tag, const QJsonObject &value, int version = 1)
{
    // Ids are written as "author:counter". Both neighbours are the null id 0:0, and a
    // deletedLength of 0 marks a living item, which is why it carries a value.
    QJsonObject content {{"parentId", "0:11"}, {"id", "1:900"},      {"left", "0:0"},
                         {"right", "0:0"},     {"deletedLength", 0}, {"value", value}};
    return QJsonObject {{tag, content}, {"version", version}, {"minVersion", 1}};
}

// Its first and last ids tie the range to characters of a root text, which a page made by
// lineDocument does not have. The colour code is the signed form of 0xFF000000.
const QJsonObject kBoundRange {
    {"color", 3},       {"text", "ab"},       {"rects", QJsonArray()}, {"first", "1:1000"},
    {"last", "1:1002"}, {"includeLastId", 0}, {"colorCode", -16777216}};

// Elements appended behind a valid document's own; the lines read before them stay.
const std::vector<RefusalCase> kRefusalCases = {
    {"Tombstone",
     QJsonObject {{"CrdtTombstoneItem",
                   QJsonObject {{"parentId", "0:11"},
                                {"id", "1:900"},
                                {"left", "0:0"},
                                {"right", "0:0"},
                                {"deletedLength", 2}}}},
     false,
     {"Unknown SceneItem at array position @"}},
    {"Image",
     itemElement("CrdtImageItem", QJsonObject {{"imageRef", QJsonObject()}}),
     false,
     {"Unexpected key CrdtImageItem in array"}},
    {"BlockThatIsNoElement",
     QJsonObject {{"RootText", QJsonObject()}},
     false,
     {"Unexpected key RootText in array"}},
    {"UnknownKeyIsSkipped",
     QJsonObject {{"Stroke", QJsonObject()}},
     true,
     {"Unexpected key (Stroke) at position @"}},
    {"EmptyElementIsSkipped", QJsonObject(), true, {"Unexpected key () at position @"}},
    {"ItemUnderNoNode",
     QJsonObject {{"CrdtLineItem",
                   QJsonObject {{"parentId", "1:5000"},
                                {"id", "1:900"},
                                {"left", "0:0"},
                                {"right", "0:0"},
                                {"deletedLength", 1}}}},
     false,
     {"Failed to integrate a SceneItem (CrdtLineItem) at array position @"}},
    {"BoundRangeWithoutText",
     itemElement("CrdtGlyphItem", kBoundRange),
     false,
     {"attempt to integrate a glyph range item into non-existing root document",
      "Failed to integrate a SceneItem (CrdtGlyphItem) at array position @"}},
    // Versions the binary reader would refuse: the page written from the mirror would not
    // read back.
    {"MoveOfANewerVersion",
     QJsonObject {{"SceneTreeMove", QJsonObject {{"id", "1:900"}, {"node", "1:901"}}},
                  {"version", 2},
                  {"minVersion", 2}},
     false,
     {"Lines file is created with a higher version than supported (1 < 2) for tag 1 at array "
      "position @"}},
    {"LineOfANewerVersion",
     QJsonObject {{"CrdtLineItem", QJsonObject {{"parentId", "0:11"}, {"id", "1:900"}}},
                  {"version", 3},
                  {"minVersion", 3}},
     false,
     {"Lines file is created with a higher version than supported (2 < 3) for tag 5 at array "
      "position @"}},
};

class SceneFileJsonReadRefusal : public SceneFileJsonRead,
                                 public testing::WithParamInterface<RefusalCase>
{ };

TEST_P(SceneFileJsonReadRefusal, WarnsAndKeepsWhatCameBefore)
{
    const RefusalCase &row = GetParam();
    const QJsonObject document = lineDocument();
    QJsonArray elements = elementsOf(document);
    // Taken before the append, so it is the index the new element will get and the number its
    // warning must mention.
    const qsizetype position = elements.size();
    elements.append(row.element);

    Scene copy {scene::makeSceneHelpers};
    qztest::CategoryLogCapture log("qz.scenefile");
    EXPECT_EQ(readJson(withElements(document, elements), copy), row.result);
    std::vector<QString> expected;
    for (std::string warning : row.warnings) {
        // Only the first marker in a warning is replaced, so a text may hold one position at most.
        if (const auto at = warning.find('@'); at != std::string::npos)
            warning.replace(at, 1, std::to_string(position));
        expected.push_back(QString::fromStdString(warning));
    }
    EXPECT_EQ(log.messages(), expected);
    // The line read before the element stays, even where the read as a whole reports failure.
    EXPECT_EQ(lineCount(copy), 1);
}

INSTANTIATE_TEST_SUITE_P(Elements, SceneFileJsonReadRefusal, testing::ValuesIn(kRefusalCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A refused element ends the read: what follows it is not read.
TEST_F(SceneFileJsonRead, NothingAfterARefusedElementIsRead)
{
    const QJsonObject document = lineDocument();
    QJsonArray elements = elementsOf(document);
    // The value is copied out before the removal, as the index is no longer valid afterwards.
    const QJsonValue line = elements.at(lineElementAt(elements));
    elements.removeAt(lineElementAt(elements));
    elements.append(QJsonObject {{"SceneInfo", QJsonObject()}});
    elements.append(line);

    Scene copy {scene::makeSceneHelpers};
    qztest::CategoryLogCapture log("qz.scenefile");
    EXPECT_FALSE(readJson(withElements(document, elements), copy));
    EXPECT_EQ(log.messages(), (std::vector<QString> {"Unexpected key SceneInfo in array"}));
    EXPECT_EQ(lineCount(copy), 0);
    // The elements in front of the refused one did take effect: the layer is there, only without
    // its line.
    EXPECT_NE(copy.tree().findNode(scene->layerIdAt(0)), nullptr);
}

// A move of a newer version that older readers may read (minVersion 0) is read, and the page
// written from it reads back.
TEST_F(SceneFileJsonRead, NewerElementReadableByOlderReadersIsTaken)
{
    const QJsonObject document = lineDocument();
    QJsonArray elements = elementsOf(document);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        QJsonObject element = elements.at(i).toObject();
        if (!element.contains(QStringLiteral("SceneTreeMove")))
            continue;
        element.insert(QStringLiteral("version"), 2);
        // What counts is minVersion: 0 is within the supported version 1, so version 2 is
        // accepted, whereas the refusal case with 2 for both numbers is turned down.
        element.insert(QStringLiteral("minVersion"), 0);
        elements.replace(i, element);
    }
    Scene copy {scene::makeSceneHelpers};
    ASSERT_TRUE(readJson(withElements(document, elements), copy));
    Scene again {scene::makeSceneHelpers};
    // 1 is the value of a plain successful read, so neither a failure nor a newer version is
    // reported for the page written from the copy.
    EXPECT_EQ(readBody(writeBody(copy), again).value(), 1);
    EXPECT_TRUE(again.tree() == copy.tree());
}

// The binary reader's bound on points holds for the mirror too: a longer line is read
// without its points (and, holding none, dropped as the binary reader drops it).
TEST_F(SceneFileJsonRead, LineBeyondThePointLimitIsReadWithoutPoints)
{
    const QJsonObject document = lineDocument();
    // The last count that is accepted and the first that is not.
    for (const int count : {30000, 30001}) {
        SCOPED_TRACE(count);
        QJsonArray elements = elementsOf(document);
        const qsizetype at = lineElementAt(elements);
        ASSERT_GE(at, 0);
        QJsonObject element = elements.at(at).toObject();
        QJsonObject content = element.value(QStringLiteral("CrdtLineItem")).toObject();
        QJsonObject value = content.value(QStringLiteral("value")).toObject();
        const QString pointsKey = QStringLiteral("points");
        const QJsonValue point = value.value(pointsKey).toArray().at(0);
        QJsonArray points;
        for (int i = 0; i < count; ++i)
            points.append(point);
        // The nested JSON values are copies, so the enlarged array has to be put back level by
        // level: points into value, value into content, content into element, element into the
        // array.
        value.insert(pointsKey, points);
        content.insert(QStringLiteral("value"), value);
        element.insert(QStringLiteral("CrdtLineItem"), content);
        elements.replace(at, element);

        Scene copy {scene::makeSceneHelpers};
        // This warning comes from the item category, not from the scene file's one that the other
        // tests listen to.
        qztest::CategoryLogCapture log("qz.scene.item");
        // Too many points are no reason to refuse the page; the read succeeds for both counts.
        ASSERT_TRUE(readJson(withElements(document, elements), copy));
        qsizetype pointsRead = 0;
        // Summed over the lines of the layer, so the total is 0 both for a line without points and
        // for no line at all.
        for (const SceneItemPtr &item :
             copy.tree().findNode(copy.layerIdAt(0))->items(SceneItem::Line))
            pointsRead += static_cast<const SceneLineItem &>(*item).line.points.size();
        EXPECT_EQ(pointsRead, count <= 30000 ? count : 0);
        EXPECT_EQ(log.messages().size(), count <= 30000 ? 0u : 1u);
    }
}

TEST_F(SceneFileJsonRead, TextThatIsNoJsonObjectReadsNothing)
{
    const struct
    {
        const char *name;
        QByteArray text;
    } rows[] = {{"not JSON", "Uuid2Index: nothing"}, {"an array", "[1, 2]"}, {"empty", ""}};
    for (const auto &row : rows) {
        Scene copy {scene::makeSceneHelpers};
        qztest::CategoryLogCapture log("qz.scenefile");
        EXPECT_FALSE(readJson(row.text, copy)) << row.name;
        ASSERT_EQ(log.messages().size(), 1u) << row.name;
        // Only the start is compared, as the rest of the message depends on the row.
        EXPECT_TRUE(log.messages()[0].startsWith("Unable to parse the Json scene file: "))
            << row.name;
        EXPECT_EQ(copy.rootText(), nullptr) << row.name;
        // Compared with a newly built scene and not with an empty tree, since a scene already has
        // nodes of its own.
        EXPECT_TRUE(copy.tree() == Scene(scene::makeSceneHelpers).tree()) << row.name;
    }
}

// A key missing under its name is looked for under its number; each miss leaves a line in
// the reader's error text, and a field found under neither keeps its value.
TEST(JsonLineValueRead, MissingKeysAreReportedAndFallBackToNumbers)
{
    SceneLineItem written(
        scenetest::lineItem(Line::Fineliner, {fullPoint(1, 2)}, Line::Gray)->line);
    serialization::JsonWriter writer;
    serialization::writeItemValue(writer, written);
    QJsonObject value = writer.object();
    // take removes the entry while returning it, so the tool is left under its number only; the
    // colour is then removed altogether.
    value.insert(QStringLiteral("1"), value.take(QStringLiteral("tool")));
    value.remove(QStringLiteral("color"));

    serialization::JsonReader reader(value);
    SceneLineItem read;
    serialization::readItemValue(reader, read);
    EXPECT_EQ(read.line.tool(), Line::Fineliner);
    // The written line was gray. Black is what a new item starts with, so the missing field left
    // it alone.
    EXPECT_EQ(read.line.color, Line::Black);
    EXPECT_EQ(read.line.points, written.line.points);
    // The tool costs one line because its number is found. The colour, and the two fields this
    // line was written without, cost two each. The last field is looked up as 9 both times, hence
    // the repeated entry.
    EXPECT_EQ(reader.errorText(),
              "Missing tag tool\n"
              "Missing tag color\nMissing tag 2\n"
              "Missing tag moveId\nMissing tag 7\n"
              "Missing tag argbCode\nMissing tag 8\n"
              "Missing tag 9\nMissing tag 9\n");
}

} // namespace
} // namespace scenefiletest

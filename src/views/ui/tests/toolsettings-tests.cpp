/*
 * Checks the pen settings kept with a document: four pens and an active tool, which start from
 * defaults, are stored as strings in the document's metadata and can also travel as a variant map.
 * Setting a document reads its stored values, and once another takes its place the former one must
 * hold the current state. A fake document keeps the metadata in a hash that the tests fill and
 * read directly, so the key names and text formats are fixed here too.
 */
#include "ui/documenttoolsettings.h"
#include "ui/toolsettingsdocument.h"

#include "testsupport/category-log.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// Keeps the metadata in memory, always grants the lock and counts the change marks, which tells
// one write of the whole set from one per key.
class FakeToolDocument : public ToolSettingsDocument
{
public:
    QHash<QString, QString> values;
    int changes = 0;
    int unlocks = 0;

    // A key that was never stored reads as a null string, so a fresh fake acts as a document
    // without saved pens.
    QString extraMetadata(const QString &key) const override { return values.value(key); }
    void setExtraMetadata(const QString &key, const QString &value) override
    {
        values.insert(key, value);
    }
    bool lock() override { return true; }
    void unlock() override { ++unlocks; }
    void markChanged() override { ++changes; }
};

TEST(DocumentToolSettings, Defaults)
{
    DocumentToolSettings settings;
    struct Row
    {
        const char *name;
        PenSetting *pen;
        Line::Tool tool;
        Line::Color color;
        double thickness;
    };
    for (const Row &row :
         {Row {"primary", settings.primaryPen(), Line::Pencilv2, Line::Black, 2.0},
          Row {"secondary", settings.secondaryPen(), Line::Highlighterv2, Line::HighlighterYellow,
               1.0},
          Row {"eraser", settings.eraserPen(), Line::Eraser, Line::Black, 2.0},
          Row {"selection", settings.selectionPen(), Line::SelectionTool, Line::Black, 2.0}}) {
        EXPECT_EQ(row.pen->tool(), row.tool) << row.name;
        EXPECT_EQ(row.pen->color(), row.color) << row.name;
        EXPECT_EQ(row.pen->colorCode(), 0u) << row.name;
        EXPECT_DOUBLE_EQ(row.pen->thickness(), row.thickness) << row.name;
        EXPECT_TRUE(row.pen->snapHighlighterToText()) << row.name;
    }
    EXPECT_EQ(settings.activeTool().toStdString(), "primary");
    EXPECT_EQ(settings.activePen(), settings.primaryPen());
}

TEST(DocumentToolSettings, RefusesUnknownToolNames)
{
    DocumentToolSettings settings;
    // Tool names are case-sensitive. A refused name comes back as an error value and leaves the
    // active tool alone.
    const auto refused = settings.setActiveTool("Primary");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.unwrap_error_as().toStdString(), "Invalid tool name");
    EXPECT_EQ(settings.activeTool().toStdString(), "primary");
    EXPECT_TRUE(settings.setActiveTool("eraser"));
    EXPECT_EQ(settings.activePen(), settings.eraserPen());
}

TEST(DocumentToolSettings, StoresAndReadsTheDocumentsMetadata)
{
    // Both documents are declared before the settings and so outlive them; the settings keep hold
    // of a document between two setDocument calls.
    FakeToolDocument first;
    FakeToolDocument second;
    DocumentToolSettings settings;
    settings.setDocument(&first);
    settings.primaryPen()->setTool(Line::Ballpointv2);
    settings.primaryPen()->setThickness(1.5);
    settings.primaryPen()->setColor(Line::ArgbCode);
    settings.primaryPen()->setColorCode(0xff112233);
    ASSERT_TRUE(settings.setActiveTool("secondary"));
    settings.setDocument(&second);
    // The size and colour keys contain the tool's name, so a pen has separate values for each tool
    // it has been.
    EXPECT_EQ(first.values.value("LastPen").toStdString(), "Ballpointv2");
    EXPECT_EQ(first.values.value("LastBallpointv2Size").toStdString(), "1.5");
    EXPECT_EQ(first.values.value("LastBallpointv2Color").toStdString(), "ArgbCode");
    // The colour code is stored as an unsigned decimal: 0xff112233 is 4279312947, more than a
    // signed 32-bit number holds.
    EXPECT_EQ(first.values.value("LastBallpointv2ColorCode").toStdString(), "4279312947");
    // The secondary pen was never touched, so defaults are written as well.
    EXPECT_EQ(first.values.value("SecondaryHighlighterv2Color").toStdString(), "HighlighterYellow");
    EXPECT_EQ(first.values.value("LastActiveTool").toStdString(), "secondary");
    // However many keys are written, the document is marked as changed once.
    EXPECT_EQ(first.changes, 1);

    DocumentToolSettings reopened;
    reopened.setDocument(&first);
    EXPECT_EQ(reopened.primaryPen()->tool(), Line::Ballpointv2);
    EXPECT_DOUBLE_EQ(reopened.primaryPen()->thickness(), 1.5);
    EXPECT_EQ(reopened.primaryPen()->colorCode(), 0xff112233u);
    EXPECT_EQ(reopened.lastActiveTool().toStdString(), "secondary");
    // The stored tool is only reported as the last one; reopened settings still begin with the
    // primary pen.
    EXPECT_EQ(reopened.activeTool().toStdString(), "primary");
}

TEST(DocumentToolSettings, RefusesStoredToolsOfTheWrongKind)
{
    FakeToolDocument document;
    // Two names of real tools that do not suit their pen, one name of no tool, and an active tool
    // that does not exist.
    document.values = {{"LastPen", "Eraser"},
                       {"SecondaryPen", "NoSuchTool"},
                       {"LastEraserTool", "Pencilv2"},
                       {"LastActiveTool", "everything"}};
    // The capture has to exist before setDocument, which reads the values and logs the refusals.
    qztest::CategoryLogCapture log("qz.ui.toolsettings");
    DocumentToolSettings settings;
    settings.setDocument(&document);
    EXPECT_EQ(settings.primaryPen()->tool(), Line::Pencilv2);
    // An unknown name reads as the first tool, Paintbrush, which is a writing tool.
    EXPECT_EQ(settings.secondaryPen()->tool(), Line::Paintbrush);
    EXPECT_EQ(settings.eraserPen()->tool(), Line::Eraser);
    EXPECT_TRUE(settings.lastActiveTool().isEmpty());
    const std::vector<QString> messages = log.messages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "Primary tool must be a writing tool: Eraser"),
        messages.end());
}

TEST(DocumentToolSettings, ForceMoveToolSelectsTheSelection)
{
    FakeToolDocument document;
    DocumentToolSettings settings;
    // The flag waits for the next setDocument, which selects the selection tool and clears the
    // flag again.
    settings.setForceMoveTool(true);
    settings.setDocument(&document);
    EXPECT_EQ(settings.activeTool().toStdString(), "selection");
    EXPECT_FALSE(settings.forceMoveTool());
}

TEST(DocumentToolSettings, VariantMapRoundTrip)
{
    DocumentToolSettings source;
    source.primaryPen()->setTool(Line::Finelinerv2);
    source.primaryPen()->setThickness(3);
    source.secondaryPen()->setSnapHighlighterToText(false);
    const QVariantMap map = source.toolSettings();
    // The map holds the tool as its enum number, where the metadata holds its name.
    EXPECT_EQ(map.value("LastPen").toInt(), int(Line::Finelinerv2));
    DocumentToolSettings target;
    target.setToolSettings(map);
    EXPECT_EQ(target.primaryPen()->tool(), Line::Finelinerv2);
    EXPECT_DOUBLE_EQ(target.primaryPen()->thickness(), 3);
    EXPECT_FALSE(target.secondaryPen()->snapHighlighterToText());
    // A tool number that names no tool falls back like a missing one.
    DocumentToolSettings fallback;
    // This differs from an unknown name in the metadata, which reads as Paintbrush: an unknown
    // number leaves the primary pen with its default tool.
    fallback.setToolSettings({{"LastPen", 99}});
    EXPECT_EQ(fallback.primaryPen()->tool(), Line::Pencilv2);
}

TEST(PenSetting, HighlighterWithoutConfigsWarns)
{
    qztest::CategoryLogCapture log("qz.ui.toolsettings");
    PenSetting pen;
    // A pen made on its own has no tool configs, so it cannot adjust the highlighter's values and
    // says so, once.
    pen.setTool(Line::Highlighterv2);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].toStdString(),
              "No tool configs available to correct highlighter settings");
}

} // namespace

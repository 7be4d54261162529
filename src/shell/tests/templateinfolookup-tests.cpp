/*
 * Checks how a template's name is turned into the file paths and the landscape flag that document
 * workers are given, and how that lookup reaches them. The fixture fills a folder of built-in
 * templates, in which each entry has a different set of files, and builds the catalogue on it. One
 * test takes a table of names through lookUpTemplateInfo(); the other installs the lookup in the
 * global worker settings and withdraws it.
 */
#include "templateinfolookup.h"

#include "filesystem/file-system.h"
#include "library/templates.h"
#include "worker/documentworker.h"

#include "testsupport/fixtures.h"
#include "testsupport/qstring-print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

QJsonObject templateEntry(const QString &filename, bool landscape)
{
    return QJsonObject {{"name", filename},
                        {"filename", filename},
                        {"iconCode", "x"},
                        {"landscape", landscape},
                        {"categories", QJsonArray {"Grids"}}};
}

class TemplateLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Moves the settings away from the user's own folder, before the catalogue is built and
        // before TearDown() clears them.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // The catalogue's entries; each file only where the row needs it.
        const QJsonArray entries {templateEntry("Blank", false), templateEntry("Grid.dots", true),
                                  templateEntry("Lined", false), templateEntry("Gone", false)};
        builtin.writeFile(QStringLiteral("templates.json"),
                          QJsonDocument(QJsonObject {{"templates", entries}}).toJson());
        builtin.writeFile(QStringLiteral("Grid.dots.png"), "png");
        // The drawing beside it is named by the part before the first dot.
        builtin.writeFile(QStringLiteral("Grid.svg"), "<svg/>");
        builtin.writeFile(QStringLiteral("Lined.png"), "png");
        builtin.writeFile(QStringLiteral("Lined.template"), "{}");
        builtin.writeFile(QStringLiteral("Gone.svg"), "<svg/>");
        // Built after the folder is filled, so the files are there whenever it reads them. The
        // custom and import folders are only named here, not created.
        templates = std::make_unique<pefm::libs::library::Templates>(
            builtin.path(), work.filePath(QStringLiteral("custom")),
            work.filePath(QStringLiteral("import")));
    }
    void TearDown() override { QSettings().clear(); }

    QString at(const QString &name) const { return builtin.filePath(name); }

    FileSystem fileSystem;
    qztest::TempDir config;
    qztest::TempDir builtin;
    qztest::TempDir work;
    // Declared last, so it is destroyed before the folders it was given.
    std::unique_ptr<pefm::libs::library::Templates> templates;
};

TEST_F(TemplateLookup, FindsTheFilesBesideTheCataloguesEntry)
{
    struct Row
    {
        const char *name;
        std::optional<SceneTemplateInfo> expected;
    };
    // The expected values go by position: image, drawing, landscape, template file, and the name
    // last. For Grid.dots the image keeps the whole name, the drawing only the part "Grid", and
    // the 1 is the entry's landscape flag. A name the catalogue lacks still gives an info, with
    // just the name filled in.
    const std::vector<Row> rows = {
        {"Blank", std::nullopt},
        // Only the exact name means a plain page.
        {"blank", SceneTemplateInfo {{}, {}, 0, {}, {}, QStringLiteral("blank")}},
        {"Grid.dots",
         SceneTemplateInfo {
             at("Grid.dots.png"), at("Grid.svg"), 1, {}, {}, QStringLiteral("Grid.dots")}},
        {"Lined",
         SceneTemplateInfo {
             at("Lined.png"), {}, 0, at("Lined.template"), {}, QStringLiteral("Lined")}},
        // The entry's own file is missing, its drawing is not.
        {"Gone", SceneTemplateInfo {{}, at("Gone.svg"), 0, {}, {}, QStringLiteral("Gone")}},
        {"Unknown", SceneTemplateInfo {{}, {}, 0, {}, {}, QStringLiteral("Unknown")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto info = shell::lookUpTemplateInfo(*templates, QString::fromLatin1(row.name));
        // A mismatch ends the test here, so the comparisons below do not dereference an empty
        // optional.
        ASSERT_EQ(info.has_value(), row.expected.has_value());
        if (!info)
            continue;
        EXPECT_EQ(info->imagePath, row.expected->imagePath);
        EXPECT_EQ(info->svgPath, row.expected->svgPath);
        EXPECT_EQ(info->templatePath, row.expected->templatePath);
        EXPECT_EQ(info->landscape, row.expected->landscape);
        EXPECT_EQ(info->name, row.expected->name);
        EXPECT_FALSE(info->contentProvider);
    }
}

TEST_F(TemplateLookup, IsPublishedToTheWorkersAndTakenAway)
{
    shell::installTemplateInfoLookup(templates.get());
    const auto lookup = DocumentWorker::globalWorkerSettings().templateInfoLookup;
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup(QStringLiteral("Lined"))->templatePath, at("Lined.template"));

    // The worker settings are global and outlast the fixture, so the lookup is taken out before
    // the catalogue it was given is destroyed.
    shell::installTemplateInfoLookup(nullptr);
    EXPECT_FALSE(DocumentWorker::globalWorkerSettings().templateInfoLookup);
}

} // namespace

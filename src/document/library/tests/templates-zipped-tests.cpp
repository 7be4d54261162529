/*
 * Checks how Templates takes in zip archives that lie in the custom folder. A test first writes
 * its archives with writeZip, then builds a Templates object through start() and looks at the
 * outcome straight away: the listed templates, the files in the import folder and the logged
 * warnings. That order matters, because the tests make no separate call to import.
 */
#include "library/templates.h"

#include "archive/zip.h"

#include "failing-file-system.h"

#include "testsupport/category-log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pefm::libs::library::TemplateInfo;
using pefm::libs::library::Templates;

class ZippedTemplates : public ::testing::Test
{
protected:
    QString custom() const { return folder.path() + "/custom"; }
    QString import() const { return folder.path() + "/import"; }
    struct Member
    {
        QString name;
        QByteArray data;
        // Unix mode with the file type bits included, so a row can turn a member into a symbolic
        // link (0120777) whose data is the link's target.
        quint32 permissions = 0100644;
    };
    void writeZip(const QString &file, const std::vector<Member> &members)
    {
        // The temporary folder starts out empty, so the custom folder has to be made before an
        // archive can be created in it.
        QDir().mkpath(custom());
        archive::ZipArchive zip(custom() + '/' + file);
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        for (const Member &member : members)
            ASSERT_TRUE(zip.writeFile(member.name, member.data, member.permissions));
        ASSERT_TRUE(zip.close());
    }
    static QByteArray manifest(QJsonObject object = {})
    {
        QJsonObject base {
            {"name", "Zipped"}, {"iconCode", "z"}, {"categories", QJsonArray {"Lines"}}};
        // An existing key is overwritten and a new one added: {"name", 5} replaces "Zipped", while
        // {"filename", "x"} becomes a fourth key.
        for (auto it = object.begin(); it != object.end(); ++it)
            base.insert(it.key(), it.value());
        return QJsonDocument(base).toJson();
    }
    std::unique_ptr<Templates> start()
    {
        return std::make_unique<Templates>(":/templates/", custom(), import());
    }
    static bool lists(const Templates &templates, const QString &filename)
    {
        const QList<TemplateInfo> all = templates.list();
        return std::any_of(all.begin(), all.end(),
                           [&](const TemplateInfo &info) { return info.filename == filename; });
    }

    fstest::FailingFileSystem fileSystem;
    QTemporaryDir folder;
};

TEST_F(ZippedTemplates, AnEmptyCustomFolderWritesNoIndex)
{
    auto templates = start();
    // writeZip did not run in this test, so the custom folder does not even exist here.
    EXPECT_FALSE(QFile::exists(import() + "/templates.json"));
}

TEST_F(ZippedTemplates, ATemplateIsImportedWithItsImages)
{
    writeZip("a.zip", {{"manifest.json", manifest()}, {"image.png", "png"}, {"image.svg", "svg"}});
    auto templates = start();
    EXPECT_TRUE(lists(*templates, "Zipped"));
    EXPECT_TRUE(QFile::exists(import() + "/Zipped.png"));
    EXPECT_TRUE(QFile::exists(import() + "/Zipped.svg"));
    // With both image types present, the PNG is the one given as the location.
    EXPECT_EQ(templates->templateLocation("Zipped").path, import() + "/Zipped.png");
    QFile index(import() + "/templates.json");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QJsonArray listed = QJsonDocument::fromJson(index.readAll())["templates"].toArray();
    // One more than the 79 of the last test, where the import takes a built-in template's place
    // instead of adding an entry.
    EXPECT_EQ(listed.size(), 80);
    EXPECT_EQ(listed[0].toObject().keys(),
              (QStringList {"categories", "filename", "iconCode", "name"}));
}

TEST_F(ZippedTemplates, RefusedArchives)
{
    struct Row
    {
        const char *name;
        std::vector<Member> members;
        const char *warning;
    };
    const std::vector<Row> rows = {
        {"no image", {{"manifest.json", manifest()}}, "JSON and/or PNG file not found"},
        {"a filename key",
         {{"manifest.json", manifest({{"filename", "x"}})}, {"image.png", "p"}},
         "Incorrectly formatted JSON"},
        {"a number as name",
         {{"manifest.json", manifest({{"name", 5}})}, {"image.png", "p"}},
         "Incorrectly formatted JSON"},
        {"a name that is a path",
         {{"manifest.json", manifest({{"name", "../up"}})}, {"image.png", "p"}},
         "Incorrectly formatted JSON"},
        {"the image a link to a local file",
         {{"manifest.json", manifest()}, {"image.png", "/etc/hostname", 0120777}},
         "Failed to unzip"},
        {"a member outside the folder",
         {{"manifest.json", manifest()}, {"image.png", "p"}, {"../escape.png", "p"}},
         "Failed to unzip"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the previous row's archive has to go first.
        QDir(custom()).removeRecursively();
        writeZip("t.zip", row.members);
        // Has to exist before start(), because the warnings come while Templates is constructed.
        qztest::CategoryLogCapture log("qz.library.templates");
        auto templates = start();
        EXPECT_FALSE(lists(*templates, "Zipped"));
        // contains() on a string list compares whole entries, so the message has to match exactly.
        EXPECT_TRUE(log.messages(QtWarningMsg).contains(row.warning))
            << log.messages(QtWarningMsg).join(" | ").toStdString();
        EXPECT_TRUE(QDir(import()).entryList({"*.png"}, QDir::Files).isEmpty());
        // This is where "../escape.png" would land if it were unpacked directly in the custom or
        // import folder.
        EXPECT_FALSE(QFile::exists(folder.path() + "/escape.png"));
    }
}

TEST_F(ZippedTemplates, AZipNamedLikeABuiltinTemplateReplacesItForTheRun)
{
    writeZip("blank.zip", {{"manifest.json", manifest({{"name", "Blank"}})}, {"image.png", "p"}});
    auto templates = start();
    // The imported file takes the manifest's name, Blank, not the archive's, blank.
    EXPECT_EQ(templates->templateLocation("Blank", false).path, import() + "/Blank.png");
    EXPECT_EQ(templates->list().size(), 79);
}

} // namespace

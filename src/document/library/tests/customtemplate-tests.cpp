/*
 * Takes custom templates from files on disk to entries in the catalogue and checks each stage. The
 * fixture writes a template under a fresh id into a temporary folder and loads it, and the
 * catalogue is created when a test first asks for it. From there the tests cover the header and
 * icon, the lock, hiding, the new flag and the recent templates.
 */
#include "library/customtemplate.h"
#include "library/templates.h"

#include "entry/library-cache.h"
#include "entry/locker.h"

#include "failing-file-system.h"

#include "testsupport/category-log.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pefm::libs::library::CustomTemplate;
using pefm::libs::library::TemplateInfo;
using pefm::libs::library::Templates;

// Encodes a small red image in memory, so the icon data in the header is a real PNG and no test
// file is needed.
QByteArray customTemplatePng()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CustomTemplates : public ::testing::Test
{
protected:
    QString root() const { return libraryDir.path() + QLatin1Char('/'); }
    // Creates missing parent folders, so a name such as "outside/0-9.png" works. A failed
    // assertion leaves only this helper, not the test that called it.
    void writeRootFile(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(root() + name).absolutePath());
        QFile file(root() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A complete header from which tests remove or vary single fields. The number among the
    // categories is there on purpose: it has to be dropped on loading.
    static QJsonObject header(const QString &orientation, const QString &version = "1.2.0")
    {
        return QJsonObject {{"name", "Mine"},
                            {"author", "Me"},
                            {"templateVersion", version},
                            {"formatVersion", 1},
                            {"orientation", orientation},
                            {"categories", QJsonArray {"Lines", 3}},
                            {"iconData", QString::fromLatin1(customTemplatePng().toBase64())},
                            {"items", QJsonArray {}}};
    }
    // Writes both files before the object is created and loads it under the lock. The lock ends
    // with this function, so tests get an unlocked template and must take their own lock to load
    // or read again.
    std::shared_ptr<CustomTemplate> writeTemplate(const QJsonObject &object)
    {
        const entry::Id id(entry::createUuidString());
        writeRootFile(id.toString() + ".metadata",
                      QJsonDocument(QJsonObject {{"type", "TemplateType"}, {"visibleName", "Mine"}})
                          .toJson());
        writeRootFile(id.toString() + ".template", QJsonDocument(object).toJson());
        auto customTemplate = std::make_shared<CustomTemplate>(id, root());
        Locker<CustomTemplate> lock(customTemplate);
        EXPECT_TRUE(customTemplate->loadTemplate());
        return customTemplate;
    }
    Templates &catalogue()
    {
        if (!m_catalogue)
            m_catalogue
                = std::make_unique<Templates>(QStringLiteral(":/templates/"),
                                              folder.path() + "/custom", folder.path() + "/import");
        return *m_catalogue;
    }
    // Keeps the order of the catalogue, so tests can check sorting as well as presence. Hidden
    // entries are missing because list() leaves them out.
    QStringList customFilenames()
    {
        QStringList names;
        for (const TemplateInfo &info : catalogue().list()) {
            if (info.isCustomTemplate())
                names.append(info.filename);
        }
        return names;
    }

    fstest::FailingFileSystem fileSystem;
    QTemporaryDir libraryDir;
    QTemporaryDir folder;
    // Declared last and therefore destroyed first, while the folders and the file system it was
    // built on still exist.
    std::unique_ptr<Templates> m_catalogue;
};

TEST_F(CustomTemplates, TheHeaderAndTheIconOfItsVersion)
{
    // Orientation names are matched with their case: "Landscape" is not "landscape" and leaves the
    // orientation unspecified.
    auto customTemplate = writeTemplate(header("Landscape"));
    EXPECT_EQ(customTemplate->header().orientation, TemplateMetadata::Unspecified)
        << "other case: both";
    EXPECT_EQ(customTemplate->header().categories, QStringList {"Lines"});
    // The icon file is named after the template version, with dashes for the dots: 1.2.0 becomes
    // 1-2-0.png.
    EXPECT_EQ(QFileInfo(customTemplate->iconPath()).fileName(), "1-2-0.png");
}

TEST_F(CustomTemplates, AnIconOfAnotherVersionIsReplacedAWholeNameIsMatched)
{
    const auto thumbnails = [&](const std::shared_ptr<CustomTemplate> &t) {
        return QDir(t->files().thumbnailsDirectoryPath()).entryList(QDir::Files);
    };
    QJsonObject object = header("portrait", "1.2");
    auto customTemplate = writeTemplate(object);
    const QString folderPath = customTemplate->files().thumbnailsDirectoryPath();
    // The first load has already written an icon. Starting from an empty folder leaves only the
    // file of the other version for the second load to find.
    QDir(folderPath).removeRecursively();
    QDir().mkpath(folderPath);
    // The name begins with "1-2", so a match by prefix would wrongly take it as the icon of
    // version 1.2.
    QFile(folderPath + "/1-20.png").open(QIODevice::WriteOnly);
    Locker<CustomTemplate> lock(customTemplate);
    ASSERT_TRUE(customTemplate->loadTemplate());
    EXPECT_EQ(thumbnails(customTemplate), QStringList {"1-2.png"})
        << "1-20.png belongs to version 1.20";
}

TEST_F(CustomTemplates, ALinkedThumbnailFolderIsNeitherEmptiedNorWritten)
{
    auto customTemplate = writeTemplate(header("portrait", "1.2"));
    const QString folderPath = customTemplate->files().thumbnailsDirectoryPath();
    QDir(folderPath).removeRecursively();
    // The file stands for foreign data behind the link. Its name looks like the icon of another
    // version, which loading would clear out of a real thumbnail folder.
    writeRootFile("outside/0-9.png", "canary");
    ASSERT_TRUE(QFile::link(root() + "outside", folderPath));
    qztest::CategoryLogCapture log("qz.entry.template");
    Locker<CustomTemplate> lock(customTemplate);
    // Loading still succeeds: the template is usable, only without an icon.
    ASSERT_TRUE(customTemplate->loadTemplate());
    EXPECT_EQ(QDir(root() + "outside").entryList(QDir::Files), QStringList {"0-9.png"});
    EXPECT_TRUE(customTemplate->iconPath().isEmpty());
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList {"Not using thumbnail directory " + folderPath + " of "
                           + customTemplate->id().toString() + ": it is a symbolic link"});

    // Deleting reports failure and must not follow the link either, so the outside file is still
    // there afterwards.
    EXPECT_FALSE(customTemplate->deleteFiles());
    EXPECT_TRUE(QFileInfo::exists(root() + "outside/0-9.png"));
}

TEST_F(CustomTemplates, ReadingNeedsTheLock)
{
    auto customTemplate = writeTemplate(header("portrait"));
    // Fails because the lock taken in writeTemplate() ended there. The same call succeeds below
    // once the test holds its own lock.
    const auto unlocked = customTemplate->readTemplateFile();
    ASSERT_FALSE(unlocked);
    EXPECT_EQ(unlocked.unwrap_error_as(), "Not locked");
    Locker<CustomTemplate> lock(customTemplate);
    EXPECT_TRUE(customTemplate->readTemplateFile());
}

TEST_F(CustomTemplates, HidingFollowsTheTrash)
{
    auto customTemplate = writeTemplate(header("portrait"));
    QSignalSpy hidden(customTemplate.get(), &CustomTemplate::hiddenChanged);
    // A fresh template is not hidden, so this changes nothing and must not signal.
    customTemplate->setHidden(false);
    EXPECT_TRUE(hidden.isEmpty());
    customTemplate->setHidden(true);
    EXPECT_TRUE(customTemplate->isHidden());
    EXPECT_EQ(hidden.count(), 1);
}

TEST_F(CustomTemplates, OrientationsGiveTheirEntries)
{
    struct Row
    {
        const char *orientation;
        QStringList suffixes;
    };
    // The last row also fixes the order for a template with both orientations: portrait first.
    for (const Row &row :
         {Row {"portrait", {":p"}}, Row {"landscape", {":l"}}, Row {"both", {":p", ":l"}}}) {
        auto customTemplate = writeTemplate(header(row.orientation));
        const auto infos = Templates::templateInfosFromCustomTemplate(customTemplate);
        ASSERT_TRUE(infos) << row.orientation;
        QStringList suffixes;
        for (const TemplateInfo &info : infos.unwrap_as())
            suffixes.append(info.filename.right(2));
        EXPECT_EQ(suffixes, row.suffixes) << row.orientation;
    }
    QJsonObject noAuthor = header("portrait");
    // One missing field is enough to refuse a header that is otherwise complete.
    noAuthor.remove("author");
    const auto refused = Templates::templateInfosFromCustomTemplate(writeTemplate(noAuthor));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.unwrap_error_as(), "Template properties are invalid");
}

TEST_F(CustomTemplates, JoinHideAndLeaveTheCatalogue)
{
    auto customTemplate = writeTemplate(header("both"));
    // This first call also builds the catalogue, so signals sent during its construction are not
    // counted.
    QSignalSpy added(&catalogue(), &Templates::templatesAdded);
    QSignalSpy removed(&catalogue(), &Templates::templatesRemoved);
    const QString id = customTemplate->id().toString();
    // Asked for before it arrives: the answer must not stick.
    EXPECT_TRUE(catalogue().templateLocation(id + ":p").filename.isEmpty());
    catalogue().addCustomTemplate(customTemplate);
    // The second call finds the id in the map and returns before it signals, so the count stays at
    // one.
    catalogue().addCustomTemplate(customTemplate);
    EXPECT_EQ(added.count(), 1) << "added once";
    EXPECT_EQ(customFilenames(), (QStringList {id + ":p", id + ":l"}));
    // The same lookup gave an empty result above. It succeeds now only because adding the template
    // resets the cached answer.
    EXPECT_EQ(catalogue().templateLocation(id + ":p").customTemplateId, customTemplate->id());

    const auto content = catalogue().getCustomTemplateFunction(id);
    ASSERT_TRUE(content);
    EXPECT_FALSE(content().isEmpty());

    TemplateInfo builtin = catalogue().list().front();
    catalogue().deleteTemplate(builtin);
    // Neither this call nor the one before may remove anything. The count of one further down
    // belongs to the custom template alone.
    catalogue().deleteTemplate(catalogue().listForCategory("All").back());
    TemplateInfo mine;
    // Ends with the last custom entry, the landscape one. Deleting it has to hide the portrait
    // entry too, as the empty list below shows.
    for (const TemplateInfo &info : catalogue().list()) {
        if (info.isCustomTemplate())
            mine = info;
    }
    catalogue().deleteTemplate(mine);
    EXPECT_TRUE(customFilenames().isEmpty());
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(catalogue().templateLocation(id + ":l").filename.isEmpty())
        << "hidden entries are still found";

    catalogue().removeCustomTemplate(customTemplate);
    EXPECT_TRUE(catalogue().templateLocation(id + ":l").filename.isEmpty());
    // Drops the last strong reference, since the catalogue gave up its own on removal. The reading
    // function holds only a weak one and now returns nothing.
    customTemplate.reset();
    EXPECT_TRUE(content().isEmpty()) << "the template is gone";
}

TEST_F(CustomTemplates, TheNewFlagIsClearedOnlyWhereItIsSet)
{
    auto customTemplate = writeTemplate(header("portrait"));
    customTemplate->setNew(true);
    catalogue().addCustomTemplate(customTemplate);
    // Index 2 is the first place after the two blank entries, portrait and landscape.
    EXPECT_TRUE(catalogue().list()[2].isNew) << "new ones come right after the blank pages";
    qztest::CategoryLogCapture log("qz.library.templates");
    // The unknown id comes first to show that it does not stop the loop: it gives the first
    // warning, and the real template is still cleared.
    catalogue().clearNewflag({"nobody", customTemplate->id().toString()});
    EXPECT_FALSE(customTemplate->isNew());
    EXPECT_FALSE(catalogue().list()[2].isCustomTemplate()) << "sorted by name again";
    // The flag is already off, which gives the second of the two expected warnings.
    catalogue().clearNewflag({customTemplate->id().toString()});
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 2);
}

TEST_F(CustomTemplates, ANewerCustomTemplateJoinsTheRecentTemplates)
{
    QTemporaryDir config;
    // On Linux, QSettings keeps its user files below this folder. The settings are then cleared,
    // so the test starts without recent templates.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QSettings().clear();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QVariantList stored;
    // Four items that share one timestamp fill the list, so a custom template can only get in by
    // replacing one of them.
    for (const char *name : {"P Week", "P Cornell", "Isometric", "P Day"})
        stored.append(
            QVariantMap {{"filename", name}, {"landscape", false}, {"timestamp", now - 1000}});
    QSettings().setValue("LastUsedTemplates", stored);
    auto older = writeTemplate(header("portrait"));
    // Made 5000 ms ago, it is older than the stored items from 1000 ms ago and is passed over. The
    // other one is made now, so it replaces an item and sorts to the front.
    older->setCreatedTime(now - 5000);
    auto newer = writeTemplate(header("landscape"));
    newer->setCreatedTime(now);
    catalogue().addCustomTemplate(older);
    catalogue().addCustomTemplate(newer);
    QStringList names;
    for (const TemplateInfo &info : catalogue().recentTemplates())
        names.append(info.filename);
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names.front(), newer->id().toString() + ":l");
    EXPECT_FALSE(names.contains(older->id().toString() + ":p"));
    QSettings().clear();
}

} // namespace

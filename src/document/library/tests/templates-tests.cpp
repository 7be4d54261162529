#include "library/templates.h"

#include "failing-file-system.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pefm::libs::library::TemplateInfo;
using pefm::libs::library::Templates;

class TemplateCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }
    Templates &catalogue()
    {
        if (!m_catalogue)
            m_catalogue = std::make_unique<Templates>(QStringLiteral(":/templates/"),
                                                      folder.path() + QStringLiteral("/custom"),
                                                      folder.path() + QStringLiteral("/import"));
        return *m_catalogue;
    }
    static QStringList filenames(const QList<TemplateInfo> &infos)
    {
        QStringList names;
        for (const TemplateInfo &info : infos)
            names.append(info.filename + (info.landscape ? QStringLiteral(":L") : QString()));
        return names;
    }

    fstest::FailingFileSystem fileSystem;
    QTemporaryDir config;
    QTemporaryDir folder;
    std::unique_ptr<Templates> m_catalogue;
};

TEST_F(TemplateCatalogue, TheBuiltinListInCatalogueOrder)
{
    const QList<TemplateInfo> all = catalogue().list();
    ASSERT_EQ(all.size(), 79);
    EXPECT_EQ(filenames(all.mid(0, 2)), (QStringList {"Blank", "Blank:L"}));
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_FALSE(Templates::catalogueOrder(all[i], all[i - 1])) << i;
    EXPECT_EQ(catalogue().categories(),
              (QStringList {"All", "Creative", "Grids", "Lines", "Planners"}));
    const QList<TemplateInfo> landscape = catalogue().listForCategory(QStringLiteral("All"), true);
    EXPECT_TRUE(std::all_of(landscape.begin(), landscape.end(),
                            [](const TemplateInfo &info) { return info.landscape; }));
    EXPECT_TRUE(catalogue().listForCategory(QStringLiteral("all"), true).isEmpty());
    EXPECT_EQ(catalogue().listForCategory(QStringLiteral("Planners")).size(), 6);
}

TEST_F(TemplateCatalogue, TheKeyRule)
{
    struct Row
    {
        const char *name;
        QJsonObject object;
        bool zipped;
        bool accepted;
    };
    const QJsonObject base {
        {"name", "n"}, {"filename", "f"}, {"iconCode", "i"}, {"categories", QJsonArray {"Lines"}}};
    QJsonObject extra = base;
    extra.insert("author", "a");
    QJsonObject noIcon = base;
    noIcon.remove("iconCode");
    QJsonObject optional = base;
    optional.insert("landscape", true);
    optional.insert("supportedScreens", QJsonArray {});
    QJsonObject manifest = base;
    manifest.remove("filename");
    for (const Row &row :
         {Row {"required keys", base, false, true}, Row {"an extra key", extra, false, false},
          Row {"no icon code", noIcon, false, false},
          Row {"the optional keys", optional, false, true},
          Row {"a manifest", manifest, true, true},
          Row {"a manifest with a filename", base, true, false}}) {
        EXPECT_EQ(Templates::checkTemplateKeys(row.object, row.zipped), row.accepted) << row.name;
    }
}

TEST_F(TemplateCatalogue, ReplacingAnEntryKeepsTheLength)
{
    const qsizetype before = catalogue().list().size();
    EXPECT_TRUE(catalogue().appendTemplate(QJsonObject {{"name", "Renamed grid"},
                                                        {"filename", "P Grid medium"},
                                                        {"iconCode", "x"},
                                                        {"categories", QJsonArray {"Grids"}}}));
    EXPECT_EQ(catalogue().list().size(), before);
}

TEST_F(TemplateCatalogue, LocationsFollowTheCatalogue)
{
    EXPECT_FALSE(catalogue().templateLocation(QStringLiteral("P Grid medium")).landscape)
        << "the portrait entry comes first";
    EXPECT_TRUE(catalogue().templateLocation(QStringLiteral("P Grid medium"), true).landscape);
    EXPECT_TRUE(catalogue().templateLocation(QStringLiteral("Mine")).filename.isEmpty());
    // An answer of "nothing" does not outlive a template of that name being added.
    ASSERT_TRUE(catalogue().appendTemplate(QJsonObject {{"name", "Mine"},
                                                        {"filename", "Mine"},
                                                        {"iconCode", "x"},
                                                        {"categories", QJsonArray {"Lines"}}}));
    EXPECT_EQ(catalogue().templateLocation(QStringLiteral("Mine")).filename, "Mine");
}

TEST_F(TemplateCatalogue, ScreensNameTheSizesTheyFit)
{
    TemplateInfo info;
    info.supportedScreens = QStringList {"qzB"};
    EXPECT_TRUE(info.isSupportingPaperSize(QSizeF(1404, 1872)));
    EXPECT_FALSE(info.isSupportingPaperSize(QSizeF(1404, 1873)));
    ASSERT_TRUE(catalogue().appendTemplate(QJsonObject {{"name", "Big"},
                                                        {"filename", "Big"},
                                                        {"iconCode", "x"},
                                                        {"categories", QJsonArray {"Lines"}},
                                                        {"supportedScreens", QJsonArray {"qzC"}}}));
    EXPECT_FALSE(filenames(catalogue().list()).contains("Big"));
}

TEST_F(TemplateCatalogue, RecentTemplates)
{
    EXPECT_EQ(filenames(catalogue().recentTemplates()),
              (QStringList {"Blank", "P Lines medium", "P Grid medium", "P Checklist"}));
    QList<TemplateInfo> all;
    for (const TemplateInfo &info : catalogue().list()) {
        if (!info.landscape)
            all.append(info);
    }
    for (qsizetype i = 0; i < 11; ++i)
        catalogue().setRecentTemplate(all[10 + i]);
    catalogue().setRecentTemplate(all[20]);
    const std::vector<pefm::libs::library::RecentTemplate> stored = [] {
        QSettings settings;
        return Templates::readRecentFromSettings(settings);
    }();
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored.front().filename, all[20].filename) << "chosen again: one item, in front";
    EXPECT_EQ(filenames(catalogue().recentTemplates(2)).size(), 2);
}

TEST_F(TemplateCatalogue, RecentTemplatesOfTheEarlierLayoutMoveOver)
{
    const auto old = [](const char *filename) {
        return QVariantMap {{"name", filename}, {"filename", filename}, {"landscape", false}};
    };
    QSettings().setValue("RecentTemplates",
                         QVariantList {old("P Week"), old("P Cornell"), old("Isometric")});
    EXPECT_EQ(filenames(catalogue().recentTemplates()).mid(0, 3),
              (QStringList {"P Week", "P Cornell", "Isometric"}));
    TemplateInfo day;
    day.filename = QStringLiteral("P Day");
    catalogue().setRecentTemplate(day);
    QSettings settings;
    EXPECT_FALSE(settings.contains("RecentTemplates"));
    const auto items = Templates::readRecentFromSettings(settings);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].filename, "P Day");
    EXPECT_EQ(items[1].timestamp, 3);
    EXPECT_EQ(items[3].timestamp, 1);
}

} // namespace

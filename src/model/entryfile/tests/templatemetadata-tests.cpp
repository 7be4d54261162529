/*
 * Checks how a template's descriptive JSON keys become a metadata record and how its icon is
 * decoded from base64. Reading returns a record and no error: a value that is absent or of the
 * wrong kind leaves its field at the default, so callers see an empty text or list, 0 or an
 * unspecified orientation.
 */
#include "entryfile/templatemetadata.h"

#include <QJsonDocument>

#include "entryfile-test-support.h"

#include <gtest/gtest.h>

namespace {

TEST(TemplateMetadata, ReadsTheDescriptiveKeys)
{
    const TemplateMetadata metadata = TemplateMetadata::fromJson(eftest::json(
        R"({"name": "Grid", "author": "me", "templateVersion": "1.0.0", "formatVersion": 2,
                  "orientation": "landscape", "categories": ["a", 3, "b"],
                  "supportedScreens": ["rm2"], "items": []})"));
    EXPECT_EQ(metadata.name, QStringLiteral("Grid"));
    EXPECT_EQ(metadata.author, QStringLiteral("me"));
    EXPECT_EQ(metadata.templateVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(metadata.formatVersion, 2);
    EXPECT_EQ(metadata.orientation, TemplateMetadata::Landscape);
    // The number among the categories is skipped, and the texts around it keep their order.
    EXPECT_EQ(metadata.categories, (QStringList {"a", "b"}));
    EXPECT_EQ(metadata.supportedScreens, QStringList {"rm2"});
}

TEST(TemplateMetadata, ValuesOfTheWrongKind)
{
    // A fraction is not rounded or cut: 1.5 gives 0, whereas a tag's timestamp of 12.9 is read as
    // 12. A negative whole number is kept, and the orientation must match in letter case.
    const struct
    {
        const char *name;
        const char *json;
        int formatVersion;
        TemplateMetadata::Orientation orientation;
    } rows[] = {
        {"empty", "{}", 0, TemplateMetadata::Unspecified},
        {"fraction", R"({"formatVersion": 1.5})", 0, TemplateMetadata::Unspecified},
        {"digits as text", R"({"formatVersion": "3"})", 0, TemplateMetadata::Unspecified},
        {"letter case", R"({"orientation": "Landscape"})", 0, TemplateMetadata::Unspecified},
        {"portrait", R"({"orientation": "portrait", "formatVersion": -4})", -4,
         TemplateMetadata::Portrait},
    };
    for (const auto &row : rows) {
        const TemplateMetadata metadata = TemplateMetadata::fromJson(eftest::json(row.json));
        EXPECT_EQ(metadata.formatVersion, row.formatVersion) << row.name;
        EXPECT_EQ(metadata.orientation, row.orientation) << row.name;
    }
    // The key "screens" does not fill supportedScreens, and a numeric version is not turned into
    // text.
    const TemplateMetadata other
        = TemplateMetadata::fromJson(eftest::json(R"({"screens": ["x"], "templateVersion": 1})"));
    EXPECT_TRUE(other.supportedScreens.isEmpty());
    EXPECT_TRUE(other.templateVersion.isEmpty());
    EXPECT_TRUE(other.name.isEmpty());
    EXPECT_TRUE(other.categories.isEmpty());
}

TEST(TemplateMetadata, IconData)
{
    EXPECT_EQ(templateIconData(eftest::json(R"({"iconData": "aWNvbg=="})")), QByteArray("icon"));
    // Blanks inside the text and missing padding do not matter; the result is the same four bytes.
    EXPECT_EQ(templateIconData(eftest::json(R"({"iconData": "aWNv bg"})")), QByteArray("icon"));
    // An icon that is not a string gives the same empty array as no icon, so a caller cannot tell
    // the two apart.
    EXPECT_EQ(templateIconData(eftest::json(R"({"iconData": 5})")), QByteArray());
    EXPECT_EQ(templateIconData(QJsonObject()), QByteArray());
}

} // namespace

/*
 * Checks the extra metadata a document carries on its own, without a document around it. Setters
 * report whether they changed anything, and reading from a file's JSON follows a different rule
 * for each group: extra texts are merged, imported metadata is replaced if present, and keyboard
 * use is replaced even if absent.
 */
#include "document/documentextrametadata.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentExtraMetadataAlone, ExtraTexts)
{
    DocumentExtraMetadata extras;
    EXPECT_TRUE(extras.setExtraMetadata("a", "1"));
    EXPECT_FALSE(extras.setExtraMetadata("a", "1"));
    // An empty text is stored as a key of its own and counts as a change, although reading its
    // value gives the fallback.
    EXPECT_TRUE(extras.setExtraMetadata("b", ""));
    EXPECT_EQ(extras.extraMetadataValue("a", "x"), QStringLiteral("1"));
    EXPECT_EQ(extras.extraMetadataValue("b", "x"), QStringLiteral("x")) << "empty: the fallback";
    EXPECT_EQ(extras.extraMetadataValue("c", "x"), QStringLiteral("x"));
    EXPECT_EQ(extras.extraMetadata(), (QJsonObject {{"a", "1"}, {"b", ""}}));

    // The file's texts join those held; a key it lacks stays.
    EXPECT_TRUE(extras.readExtraAndDocumentMetadata(
        {{"extraMetadata", QJsonObject {{"a", "2"}, {"c", "3"}}}}));
    EXPECT_EQ(extras.extraMetadata(), (QJsonObject {{"a", "2"}, {"b", ""}, {"c", "3"}}));
    // Nothing changes here: "a" already holds "2", and the missing "b" and "c" are kept.
    EXPECT_FALSE(
        extras.readExtraAndDocumentMetadata({{"extraMetadata", QJsonObject {{"a", "2"}}}}));
}

TEST(DocumentExtraMetadataAlone, TheImportedFilesMetadata)
{
    DocumentExtraMetadata extras;
    const QMap<QString, QVariant> metadata {{"title", "A book"}};
    EXPECT_TRUE(extras.setDocumentMetadata(metadata));
    EXPECT_FALSE(extras.setDocumentMetadata(metadata));
    EXPECT_EQ(extras.documentMetadataJson(), (QJsonObject {{"title", "A book"}}));

    // A file without the key keeps what is held; one with it replaces all.
    extras.readExtraAndDocumentMetadata({});
    EXPECT_EQ(extras.documentMetadata(), metadata);
    extras.readExtraAndDocumentMetadata(
        {{"documentMetadata", QJsonObject {{"author", "Someone"}}}});
    // The title is gone because the whole map is replaced, not merged.
    EXPECT_EQ(extras.documentMetadataJson(), (QJsonObject {{"author", "Someone"}}));
}

TEST(DocumentExtraMetadataAlone, KeyboardUse)
{
    DocumentExtraMetadata extras;
    extras.countKeyboardUse(1000);
    extras.countKeyboardUse(2000);
    EXPECT_EQ(extras.keyboardMetadata(), (QJsonObject {{"count", 2}, {"timestamp", 2000.0}}));
    // The file's count replaces the 2 held so far, so the next use makes 7 + 1 = 8.
    extras.readKeyboardMetadata({{"keyboardMetadata", QJsonObject {{"count", 7}}}});
    extras.countKeyboardUse(3000);
    EXPECT_EQ(extras.keyboardMetadata(), (QJsonObject {{"count", 8}, {"timestamp", 3000.0}}));
    extras.readKeyboardMetadata({});
    EXPECT_TRUE(extras.keyboardMetadata().isEmpty()) << "the file's, even none";
}

} // namespace

/*
 * Checks how archiving and load errors share one state: archiving shows up as a load error of its
 * own, and each change reports which of the two parts really moved.
 */
#include "document/documentloadstate.h"

#include <gtest/gtest.h>

namespace {

using LoadError = DocumentLoadState::LoadError;

TEST(DocumentLoadStateAlone, TheArchiveIsALoadErrorWhileItLasts)
{
    struct Case
    {
        const char *name;
        LoadError before;
        bool archive;
        LoadError archived;
        LoadError back;
    };
    const Case cases[] = {
        {"no error before", LoadError::None, true, LoadError::CloudArchive, LoadError::None},
        {"another error is replaced and not restored", LoadError::MissingPdf, true,
         LoadError::CloudArchive, LoadError::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentLoadState state;
        state.setLoadError(c.before);
        DocumentLoadState::Changes changes = state.setArchived(true);
        EXPECT_TRUE(changes.archived);
        // The error counts as changed only if it differs from the one before, as with None or
        // MissingPdf giving way to CloudArchive.
        EXPECT_EQ(changes.loadError, c.before != c.archived);
        EXPECT_EQ(state.loadError(), c.archived);
        EXPECT_TRUE(state.failed());

        changes = state.setArchived(true);
        EXPECT_FALSE(changes.archived || changes.loadError) << "archived again";

        changes = state.setArchived(false);
        EXPECT_TRUE(changes.archived);
        EXPECT_TRUE(changes.loadError);
        // MissingPdf does not return, because archiving overwrote it and coming back clears only
        // to None.
        EXPECT_EQ(state.loadError(), c.back);
    }
}

// An error that came while archived is the document's own: coming back keeps it.
TEST(DocumentLoadStateAlone, ComingBackKeepsAnotherError)
{
    DocumentLoadState state;
    state.setArchived(true);
    EXPECT_TRUE(state.setLoadError(LoadError::UnsupportedFormatVersion));
    EXPECT_FALSE(state.setLoadError(LoadError::UnsupportedFormatVersion));
    const DocumentLoadState::Changes changes = state.setArchived(false);
    EXPECT_TRUE(changes.archived);
    // Only the archived flag moves: the error had already gone from CloudArchive to
    // UnsupportedFormatVersion, so there is no archive error left to clear.
    EXPECT_FALSE(changes.loadError);
    EXPECT_EQ(state.loadError(), LoadError::UnsupportedFormatVersion);
    EXPECT_FALSE(state.archived());
}

} // namespace

#pragma once

// The sync interface's place until the program syncs: a source that never syncs and never
// fails, so that the logout sequence, which follows the sync state, finds one.

#include "logout/logoutsyncsource.h"

class NoSyncInterface : public pefm::libs::logout::LogoutSyncSource
{
    Q_OBJECT

public:
    bool isSyncing() const override { return false; }
    bool hasFailure() const override { return false; }
    void requestLogoutSync() override { }
};

#pragma once

// The last two network steps of a sync1_5 batch: the library's root schema is uploaded as
// the blob named by the root's final hash, then that hash is published with the generation
// the batch started from. Documents whose new state was not uploaded are never published.

#include "state-action/network-action.h"

#include <map>

namespace qzsync {

class UpdateServerRootSchemaAction : public NetworkAction
{
    Q_OBJECT

public:
    using NetworkAction::NetworkAction;
    State state() const override { return sync1_5::State::UpdateServerRootSchema; }
    void execute() override;

private:
    struct EntryHashes
    {
        NodeHash previous;
        NodeHash server;
        NodeHash local;
        NodeHash final;
    };
    void markSchemaViolatingEntries(const std::map<entry::Id, EntryHashes> &entries);
    void recalculateRootHash(RootNode &root, SchemaVersion version);
};

class UpdateServerRootHashAction : public NetworkAction
{
    Q_OBJECT

public:
    using NetworkAction::NetworkAction;
    State state() const override { return sync1_5::State::UpdateServerRootHash; }
    void execute() override;

public Q_SLOTS:
    void onUploadHashFailed(const qzsync::NetworkJob::Failure &failure);
};

} // namespace qzsync

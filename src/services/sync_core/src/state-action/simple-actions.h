#pragma once

// The steps that need no network: Ready, which never ends by itself; Finished, which reports
// the inactive documents and ends the batch; LoadPreviousTree, which loads the .tree file of
// the signed-in account or goes on with an empty tree.

#include "sync_core/state-action/state-action.h"

#include "user/iuserid.h"

namespace qzsync {

class ReadyAction : public StateAction
{
    Q_OBJECT

public:
    using StateAction::StateAction;
    State state() const override { return sync1_5::State::Ready; }
    void execute() override { }
};

class FinishedAction : public StateAction
{
    Q_OBJECT

public:
    using StateAction::StateAction;
    State state() const override { return sync1_5::State::Finished; }
    void execute() override;
};

class LoadPreviousTreeAction : public StateAction
{
    Q_OBJECT

public:
    LoadPreviousTreeAction(const StateActionArgs &args, const pefm::libs::user::IUserId &userId)
        : StateAction(args), m_userId(userId)
    { }
    State state() const override { return sync1_5::State::LoadPreviousTree; }
    void execute() override;

private:
    const pefm::libs::user::IUserId &m_userId;
};

namespace gentree {

class ReadyAction : public qzsync::ReadyAction
{
    Q_OBJECT

public:
    using qzsync::ReadyAction::ReadyAction;
    qzsync::State state() const override { return gentree::State::Ready; }
};

class FinishedAction : public qzsync::FinishedAction
{
    Q_OBJECT

public:
    using qzsync::FinishedAction::FinishedAction;
    qzsync::State state() const override { return gentree::State::Finished; }
};

class LoadPreviousTreeAction : public qzsync::LoadPreviousTreeAction
{
    Q_OBJECT

public:
    using qzsync::LoadPreviousTreeAction::LoadPreviousTreeAction;
    qzsync::State state() const override { return gentree::State::LoadPreviousTree; }
};

} // namespace gentree

} // namespace qzsync

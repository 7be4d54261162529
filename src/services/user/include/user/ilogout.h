#pragma once

// Whatever keeps account data and drops it at logout. The logout sequence calls every
// registered implementation in registration order.

#include <QObject>

namespace pefm::libs::user {

class ILogout
{
public:
    virtual ~ILogout() = default;
    virtual void logout() = 0;
};

} // namespace pefm::libs::user

#define PefmLibsUserILogout_iid "pefm.libs.user.ILogout"
Q_DECLARE_INTERFACE(pefm::libs::user::ILogout, PefmLibsUserILogout_iid)

#pragma once

#include <string>

namespace pefm::libs::user {

// The signed-in account's id, for what must belong to one account (the sync state file).
class IUserId
{
public:
    virtual ~IUserId() = default;
    // Empty while nobody is signed in.
    virtual std::string userId() const = 0;
};

} // namespace pefm::libs::user

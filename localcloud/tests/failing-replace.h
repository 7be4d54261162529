#pragma once

// A file system whose moves of a temporary file over its target fail on demand.

#include "filesystem/file-system.h"

namespace lctest {

// Fails every move of a temporary file over its target while `failing` is set.
class FailingReplace : public FileSystem
{
public:
    bool replace(const QString &from, const QString &to) override
    {
        return !failing && FileSystem::replace(from, to);
    }
    bool failing = false;
};

} // namespace lctest

#pragma once

#include "processrunner/processrunner.h"

#include <functional>
#include <string>

namespace prtest {

// Spins the event loop until done() holds; false when it never does (a hung child).
bool waitUntil(const std::function<bool()> &done);

// Whether a process with this id still exists (a zombie counts as gone only once reaped).
bool processExists(long pid);

std::string describe(const processrunner::Result &result);

} // namespace prtest

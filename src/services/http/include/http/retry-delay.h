#pragma once

#include <chrono>

namespace http::detail {

// The back-off before retry number `attempt`: 500 ms, 3000 ms, 10000 ms, then 30000 ms (also
// for 0), each with up to 10 % added at random so that clients do not retry in step.
std::chrono::milliseconds retryDelayForAttempt(unsigned attempt);

} // namespace http::detail

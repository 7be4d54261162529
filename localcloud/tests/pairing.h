#pragma once

// The service's tests name the pairing helpers of the test support without their namespace.

#include "localcloud/testing/pairing.h"

namespace lctest {

using localcloud::testing::HttpsClient;
using localcloud::testing::pairDevice;
using localcloud::testing::PairedDevice;
using localcloud::testing::pairingBody;
using localcloud::testing::Response;
using localcloud::testing::Server;

} // namespace lctest

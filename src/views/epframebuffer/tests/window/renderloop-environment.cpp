// Every window of this executable renders through the e-paper back-end: the render loop is
// installed before the first window exists, as an embedding program would.

#include "epframebuffer/eprenderloop.h"

#include <gtest/gtest.h>

namespace {

class EPRenderLoopEnvironment : public testing::Environment
{
public:
    void SetUp() override { QSGRenderLoop::setInstance(new EPRenderLoop); }
};

[[maybe_unused]] testing::Environment *const s_renderLoopEnvironment
    = testing::AddGlobalTestEnvironment(new EPRenderLoopEnvironment);

} // namespace

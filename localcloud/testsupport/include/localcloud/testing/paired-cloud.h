#pragma once

// The fixture of a client's tests against a fresh service with one device paired on it: this
// process's requests go to the service, and the device's id is new in each test.

#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace localcloud::testing {

class PairedCloudTest : public ::testing::Test
{
protected:
    // A fixture of its own calls this first, under ASSERT_NO_FATAL_FAILURE: nothing that
    // follows works without the device's token.
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
        pointRequestsAt(cloud);
        https = std::make_unique<HttpsClient>(cloud.url(), cloud.sslConfiguration());
        device = pairDevice(cloud, *https, QUuid::createUuid().toString(QUuid::WithoutBraces));
        ASSERT_FALSE(device.userToken.isEmpty());
    }

    Server cloud;
    std::unique_ptr<HttpsClient> https;
    PairedDevice device;
};

} // namespace localcloud::testing

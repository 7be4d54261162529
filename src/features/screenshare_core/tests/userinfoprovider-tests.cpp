#include "screenshare_core/userinfoprovider.h"

#include "fakes/fake-auth-provider.h"

#include "user/userinfo.h"

#include <gtest/gtest.h>

namespace {

// The provider of a screen share goes with its session, while the account's user
// information stays and changes at the next login.
TEST(UserInfoProviderTest, followsTheUserInformationOnlyWhileItLives)
{
    pefm::libs::user::UserInfo userInfo;
    pefm::libs::user::UserInfo::Data data;
    data.id = "user-1";
    userInfo.updateFromData(data);
    auto token = std::make_unique<httptest::FakeAuthProvider>();
    token->setToken("token-1");
    auto provider = std::make_unique<screenshare::UserInfoProvider>(&userInfo, std::move(token));
    EXPECT_EQ(provider->userId(), "user-1");
    EXPECT_EQ(provider->authToken(), "token-1");

    data.id = "user-2";
    userInfo.updateFromData(data);
    EXPECT_EQ(provider->userId(), "user-2");

    provider.reset();
    data.id = "user-3";
    userInfo.updateFromData(data);
    EXPECT_EQ(userInfo.id(), "user-3");
}

} // namespace

#include "fakes/fake-auth-provider.h"

#include "http/manager.h"

namespace httptest {

void FakeAuthProvider::refreshAuthToken()
{
    ++refreshCalls;
    if (onRefresh)
        onRefresh();
}

void FakeAuthProvider::setToken(const QByteArray &token)
{
    result = pefm::libs::user::AuthToken {token};
}

void FakeAuthProvider::setError(pefm::libs::user::AuthTokenError::Type type,
                                const std::string &message)
{
    result = pestd::make_unexpected(pefm::libs::user::AuthTokenError {type, message});
}

std::unique_ptr<http::Manager> managerWithToken(const QByteArray &token)
{
    auto manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
    auto provider = std::make_unique<FakeAuthProvider>();
    provider->setToken(token);
    manager->setAuthProvider(std::move(provider));
    return manager;
}

} // namespace httptest

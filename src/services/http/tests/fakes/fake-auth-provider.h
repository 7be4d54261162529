#pragma once

// An account's token provider whose token, gateway name and refresh answers the test sets.

#include "http/iauthprovider.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace http {
class Manager;
}

namespace httptest {

class FakeAuthProvider : public pefm::libs::user::IAuthProvider
{
public:
    pefm::libs::user::AuthTokenResult authToken() override { return result; }
    QString vasselin() override { return gateway; }
    void refreshAuthToken() override;

    void setToken(const QByteArray &token);
    void setError(pefm::libs::user::AuthTokenError::Type type, const std::string &message);
    // The token changed: listeners read it anew.
    void announce() { Q_EMIT authTokenChanged(); }

    pefm::libs::user::AuthTokenResult result = pefm::libs::user::AuthToken {"token-1"};
    QString gateway;
    int refreshCalls = 0;
    // Run by refreshAuthToken, for a provider that answers at once.
    std::function<void()> onRefresh;
};

// A manager of its own, with no disk cache, whose requests carry the token: for tests of a
// client against a real service that has signed a device in.
std::unique_ptr<http::Manager> managerWithToken(const QByteArray &token);

} // namespace httptest

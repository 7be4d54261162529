#pragma once

// An account's token provider whose token, gateway name and refresh answers the test sets.

#include "user/iauthprovider.h"

#include <functional>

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

} // namespace httptest

/*
 * Lets a test script the provider: setToken and setError overwrite the same result, so the last
 * call counts, and neither emits authTokenChanged; announce does that.
 */
#include "fakes/fake-auth-provider.h"

namespace httptest {

void FakeAuthProvider::refreshAuthToken()
{
    // Counted before the hook runs, so the hook already sees its own call.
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

} // namespace httptest

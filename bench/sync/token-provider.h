#pragma once

// The account's token for the request layer of the sync benchmarks, which pair their own
// device with the local cloud.

#include "http/iauthprovider.h"

#include <QByteArray>

namespace syncbench {

class TokenProvider : public pefm::libs::user::IAuthProvider
{
public:
    explicit TokenProvider(QByteArray token) : m_token(std::move(token)) { }
    pefm::libs::user::AuthTokenResult authToken() override
    {
        return pefm::libs::user::AuthToken {m_token};
    }
    QString vasselin() override { return {}; }
    void refreshAuthToken() override { }

private:
    QByteArray m_token;
};

} // namespace syncbench

#pragma once

// A certificate authority and server certificates made for one test run, so that the
// transports can be tested against servers on 127.0.0.1 that they trust through the CA
// bundle setting, and against servers they must refuse.

#include <QByteArray>
#include <QString>

namespace httptest {

// PEM texts of a certificate and its private key.
struct Identity
{
    QByteArray certificate;
    QByteArray key;
};

class TestPki
{
public:
    enum class Validity { Current, Expired, NotYetValid };

    TestPki();

    const Identity &authority() const { return m_authority; }
    // For 127.0.0.1 and localhost, issued by the authority.
    Identity issueServer(Validity validity = Validity::Current) const;
    // Valid for 127.0.0.1 and localhost but signed by itself: no bundle trusts it.
    static Identity selfSigned();

private:
    Identity m_authority;
};

} // namespace httptest

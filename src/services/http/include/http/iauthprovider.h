#pragma once

// The source of the bearer token that a request manager puts on authenticated requests.
// The request layer is its lowest user, so the interface lives here; the account's
// providers derive from it.

#include "http/authtokenresult.h"

#include <QObject>
#include <QString>

namespace pefm::libs::user {

// Created without a parent; a request manager that takes one becomes its parent.
class IAuthProvider : public QObject
{
    Q_OBJECT

public:
    ~IAuthProvider() override;

    virtual AuthTokenResult authToken() = 0;
    // The account's enterprise gateway name; empty when it has none.
    virtual QString vasselin() = 0;
    // Asynchronous: the answer, if any, arrives later as authTokenChanged.
    virtual void refreshAuthToken() = 0;

Q_SIGNALS:
    // What authToken returns has changed; listeners ask it for the new result.
    void authTokenChanged();
    // The provider asks whoever feeds it for a new token.
    void userTokenNeeded();
};

} // namespace pefm::libs::user

#pragma once

// The signed-in user's profile as the user token's claims carry it, turned into the record
// that UserInfo takes.

#include "http/authtokenresult.h"
#include "user/userinfo.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace pefm::libs::user {

// An error for a token without a '.' or whose claims are not JSON. Claims that are missing
// or not strings give empty fields, not an error.
pestd::expected<UserInfo::Data, std::string> parseUserToken(const QByteArray &token);
// Never fails: any problem gives the empty record, which empties UserInfo.
UserInfo::Data toUserInfoData(const AuthTokenResult &result);
// By the provider prefix of the id ("google...", "facebook..."), case-sensitive.
UserInfo::AccountType accountTypeFromUserId(const QString &userId);

} // namespace pefm::libs::user

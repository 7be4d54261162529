/*
 * Trades a one-time code for a device token, and the device token for user tokens, which are
 * fetched again when m_userToken asks for it. Each exchange has two steps: m_hostname looks up the
 * service's host, then the request goes to that host and a callback handles the reply. Both tokens
 * are kept in the credential store and read back by the constructor, while the clock difference to
 * the cloud is kept in QSettings. A login needs the device ID set first. Failed user token fetches
 * are retried on a timer; pairing and logout are tried once.
 */
#include "network/authentication.h"

#include "network-log.h"

#include "user/credentialstore.h"
#include "user/settings.h"

#include "http/client.h"
#include "http/reply.h"
#include "http/request.h"

#include "shared/cloud-clock.h"
#include "shared/enum-format.h"

#include <QJsonObject>
#include <QRandomGenerator64>
#include <QSettings>
#include <QTimer>

#include <array>
#include <chrono>

using pefm::libs::network::detail::lcAuthentication;
using pefm::libs::user::AuthToken;
using pefm::libs::user::AuthTokenError;
using pefm::libs::user::AuthTokenResult;
using pefm::libs::user::CredentialStore;
using pefm::libs::user::tokenFingerprint;

namespace {

// The service whose host m_hostname looks up; pairing, user token requests and the deletion of the
// device all go to that one host.
constexpr QStringView kWebappService = u"webapp";
// Waits before the first to the fifth retry, indexed by m_retryCount. Together they span 110
// seconds before tryRetry gives up.
constexpr std::array<std::chrono::milliseconds, 5> kRetryDelays {
    std::chrono::milliseconds(2000), std::chrono::milliseconds(4000),
    std::chrono::milliseconds(8000), std::chrono::milliseconds(32000),
    std::chrono::milliseconds(64000)};
// Exclusive upper bound, in milliseconds, of the random extra wait added to each retry delay.
constexpr quint64 kJitterBound = 100;
// A date further off than this from the cloud's is wrong rather than a little late: the
// user token's renewal margin.
constexpr auto kClockTolerance = std::chrono::minutes(5);
// Milliseconds that this computer's date was ahead of the cloud's when last measured.
constexpr QLatin1StringView kClockOffsetKey("Network/CloudClockOffsetMs");

const QString kDeviceEntry = QString::fromLatin1(CredentialStore::kDeviceToken);
const QString kUserEntry = QString::fromLatin1(CredentialStore::kUserToken);

std::string hostText(const pestd::expected<QString, http::Error> &host)
{
    return host ? fmt::format("value({})", host.unwrap_as())
                : fmt::format("error({})", http::errorMessage(host.unwrap_error_as()));
}

std::string optionalText(const std::optional<http::RequestId> &id)
{
    return id ? fmt::format("optional({})", *id) : std::string("none");
}

std::string statusText(const std::optional<int> &status)
{
    return status ? fmt::format("optional({})", *status) : std::string("none");
}

std::string errorText(const std::optional<http::Error> &error)
{
    return error ? fmt::format("optional({})", http::errorMessage(*error)) : std::string("none");
}

// A reply without a status counts as a failure: 204 passes, 302 and an absent status do not.
bool isSuccessStatus(const std::optional<int> &status)
{
    return status && *status >= 200 && *status <= 299;
}

} // namespace

Authentication::Authentication(QString deviceDescription,
                               std::shared_ptr<pefm::libs::user::Settings> userSettings,
                               std::unique_ptr<http::Client> client)
    : m_client(std::move(client)),
      m_hostname(kWebappService),
      m_userSettings(std::move(userSettings)),
      m_deviceDescription(std::move(deviceDescription))
{
    // Without a kept value toLongLong gives 0, so a first start assumes that both clocks agree.
    // This runs before the stored user token is loaded below.
    cloudclock::setOffset(
        std::chrono::milliseconds(QSettings().value(kClockOffsetKey).toLongLong()));
    CredentialStore &store = m_userSettings->credentials();
    m_deviceToken = store.read(kDeviceEntry).value_or(QByteArray());
    if (!m_deviceToken.isEmpty())
        Q_EMIT loggedInChanged();
    connect(&m_userToken, &pefm::libs::user::UserToken::requestUpdate, this,
            &Authentication::fetchUserToken);
    connect(&m_userToken, &pefm::libs::user::UserToken::updated, this,
            &Authentication::authTokenChanged);
    connect(&m_clockJumpWatcher, &cloudclock::ClockJumpWatcher::jumped, this,
            &Authentication::onClockJumped);
    // Loaded last: the connections above already stand, so a signal that m_userToken raises while
    // it takes the token reaches this object, and m_deviceToken is there for a fetch.
    const QByteArray stored = store.read(kUserEntry).value_or(QByteArray());
    if (!stored.isEmpty())
        setUserToken(QString::fromUtf8(stored), pefm::libs::user::UserToken::Arrival::Stored);
}

Authentication::~Authentication() = default;

// Signals a change only, so two attempts in a row that both find no host raise loginResultChanged
// once. The pairing callbacks emit loggedInChanged for each failed attempt, which is the signal to
// wait for.
void Authentication::setLoginResult(LoginResult result)
{
    if (m_loginResult == result)
        return;
    m_loginResult = result;
    Q_EMIT loginResultChanged();
}

void Authentication::setLoginErrorMessage(const QString &message)
{
    if (m_loginErrorMessage == message)
        return;
    m_loginErrorMessage = message;
    Q_EMIT loginErrorMessageChanged();
}

void Authentication::setBadRequestErrorMessage(const QString &message)
{
    if (m_badRequestErrorMessage == message)
        return;
    m_badRequestErrorMessage = message;
    Q_EMIT badRequestErrorMessageChanged();
}

void Authentication::setDeviceMissing(bool missing)
{
    if (m_deviceMissing == missing)
        return;
    m_deviceMissing = missing;
    Q_EMIT deviceMissingChanged(missing);
}

// AuthMode::None leaves the authorization header to the caller: user token and logout requests add
// the device token themselves, and pairing has none yet to send.
http::Request Authentication::createRequest(const cloudcalls::Endpoint &call,
                                            const QString &host) const
{
    http::Request request = m_client->createRequest(call, http::AuthMode::None);
    // Discovery names the host, with a port where the service needs one.
    const qsizetype colon = host.lastIndexOf(u':');
    // Stays false without a colon, as toInt is not called then. "localhost:8443" splits at 9 into
    // host "localhost" and port 8443; a host without a port, or with text after the colon that is
    // no number, is passed on whole.
    bool isPort = false;
    const int port = colon < 0 ? -1 : host.mid(colon + 1).toInt(&isPort);
    request.setScheme(http::Scheme::Https);
    if (isPort) {
        request.setHost(host.left(colon));
        request.setPort(port);
    } else {
        request.setHost(host);
    }
    return request;
}

// Before pairing only the ID is kept, because fetchUserToken returns at once without a device
// token. legacyLogin refuses to start while the ID is empty.
void Authentication::setDeviceId(const QString &deviceId)
{
    m_deviceId = deviceId;
    // Each start measures the clock anew, even while the stored token is good (it serves
    // meanwhile): the difference kept from an earlier start is stale once the clock was set
    // right in between, and every edit would be stamped with it.
    fetchUserToken();
}

// The device token is tested first, so a logged-out program reports Unavailable, and Expired means
// that it is paired but holds no user token. The expiry of a token that is present is not checked
// here.
AuthTokenResult Authentication::authToken() const
{
    if (m_deviceToken.isEmpty())
        return pestd::make_unexpected(AuthTokenError {
            AuthTokenError::Type::Unavailable, "No device token, impossible to fetch user token"});
    if (m_userToken.isEmpty())
        return pestd::make_unexpected(
            AuthTokenError {AuthTokenError::Type::Expired, "User token is empty"});
    return AuthToken {m_userToken.userToken()};
}

void Authentication::legacyLogin(const QString &oneTimeCode)
{
    if (m_deviceId.isEmpty()) {
        LOG_CRITICAL(lcAuthentication, "Device ID is not set, can't perform login");
        setLoginResult(LoginResult::NetworkError);
        setLoginErrorMessage(QStringLiteral("Device ID is not set"));
        return;
    }
    // A waiting code alone also marks a login in progress: fetchHostname may return no id, and
    // then there is nothing in m_deviceTokenRequest to tell of it.
    if (m_deviceTokenRequest || !m_oneTimeCode.isEmpty()) {
        LOG_WARNING(lcAuthentication, "login already in progress, aborting");
        abortLogin();
    }
    // Set only after abortLogin, which clears the code.
    m_oneTimeCode = oneTimeCode;
    const auto id = m_hostname.fetchHostname(m_client.get(), [this](const HostResult &host) {
        LOG_INFO(lcAuthentication, "hostname received: {}, existing request id:{}", hostText(host),
                 optionalText(m_deviceTokenRequest));
        m_deviceTokenRequest.reset();
        onRequestDeviceTokenHostNameReceived(host);
    });
    // Without an id the member is left alone: should the callback have run already, it holds the
    // id of the pairing request, which abortLogin needs.
    if (id)
        m_deviceTokenRequest = id;
}

// Clearing the code stops a login even when there is no request to abort, since the hostname
// callback gives up on an empty code. The message changes only if a request was pending.
void Authentication::abortLogin()
{
    m_oneTimeCode.clear();
    if (m_deviceTokenRequest) {
        m_client->abort(*m_deviceTokenRequest);
        setLoginErrorMessage(QStringLiteral("Aborted"));
    }
}

void Authentication::onRequestDeviceTokenHostNameReceived(const HostResult &host)
{
    LOG_DEBUG(lcAuthentication, "Device token hostname received: {}", hostText(host));
    // Taking the code out of the member uses it up: a second callback finds it empty, and
    // legacyLogin no longer sees it as a login in progress.
    const QString code = std::exchange(m_oneTimeCode, QString());
    if (code.isEmpty()) {
        LOG_INFO(lcAuthentication, "Ignoring device token request, otc is empty");
        return;
    }
    if (!host) {
        const http::Error error = host.unwrap_error_as();
        LOG_WARNING(lcAuthentication, "No hostname received for device token request: {}",
                    http::errorMessage(error));
        // The two certificate errors keep their own results, so that the dialog can tell them from
        // a plain connection failure; every other error, timeouts included, becomes NetworkError.
        if (error == http::Error::SslHandshakeFailedError) {
            setLoginResult(LoginResult::SslHandshakeError);
            setLoginErrorMessage(QStringLiteral("Could not receive hostname: SslHandshakeError"));
        } else if (error == http::Error::SslCertificateTimeError) {
            setLoginResult(LoginResult::SslCertificateTimeError);
            setLoginErrorMessage(
                QStringLiteral("Could not receive hostname: SslCertificateTimeError"));
        } else {
            setLoginResult(LoginResult::NetworkError);
            setLoginErrorMessage(QStringLiteral("Could not receive hostname: NetworkError"));
        }
        Q_EMIT loggedInChanged();
        return;
    }
    // Wipes what an earlier attempt left. Ok means only that no error is known so far: the pairing
    // request has yet to be sent, and newLoginSuccess reports the real success.
    setLoginErrorMessage(QString());
    setLoginResult(LoginResult::Ok);
    http::Request request = createRequest(cloudcalls::pairDevice, host.unwrap_as());
    request.setJsonPayload(QJsonObject {{"code", code},
                                        {"deviceDesc", m_deviceDescription},
                                        {"deviceID", m_deviceId},
                                        {"secret", m_secret}},
                           QJsonDocument::Indented);
    // Read before the request is moved into send, and stored first so that the callback's reset
    // comes after it.
    m_deviceTokenRequest = request.id();
    m_client->send(std::move(request), [this](const http::Reply &reply) {
        m_deviceTokenRequest.reset();
        onDeviceTokenReceived(reply);
    });
}

void Authentication::onDeviceTokenReceived(const http::Reply &reply)
{
    const QByteArray body = reply.readAll();
    const std::optional<int> status = reply.statusCode();
    const std::optional<http::Error> error = reply.error();
    if (isSuccessStatus(status)) {
        // The whole body is the token. It is in the member and in the store before the signals go
        // out, so a listener that asks at once finds the program logged in.
        m_deviceToken = body;
        m_userSettings->credentials().write(kDeviceEntry, m_deviceToken);
        setLoginResult(LoginResult::Ok);
        Q_EMIT loggedInChanged();
        Q_EMIT newLoginSuccess();
        LOG_DEBUG(lcAuthentication, "Received device token! {}", tokenFingerprint(m_deviceToken));
        LOG_DEBUG(lcAuthentication, "New device token triggers a new user token");
        refreshAuthToken();
        return;
    }
    // The first match decides. The cases with a result of their own set no message, and the field
    // was emptied when the host arrived; only the last branch fills it.
    if (status == 409) {
        setLoginResult(LoginResult::DeviceAlreadyConnected);
    } else if (body.toLower().contains("invalid one-time-code")
               || error == http::Error::TokenFailureError) {
        setLoginResult(LoginResult::InvalidOneTimeCode);
    } else if (error == http::Error::SslHandshakeFailedError) {
        setLoginResult(LoginResult::SslHandshakeError);
    } else if (error == http::Error::SslCertificateTimeError) {
        setLoginResult(LoginResult::SslCertificateTimeError);
    } else if (error == http::Error::ConnectingTimeoutError) {
        setLoginResult(LoginResult::NetworkError);
    } else {
        // The cloud's own text is preferred, folded into one line by simplified(). A 400 with the
        // body "bad\n field" gives "bad field"; with no body or no status, the client's error text
        // is used instead.
        if (body.isEmpty() || !status || *status < 200) {
            setLoginErrorMessage(QString::fromUtf8(
                http::errorMessage(error.value_or(http::Error::UnspecifiedNetworkError))));
        } else {
            setLoginErrorMessage(QString::fromUtf8(body).simplified());
        }
        // The login dialogs show an error only for a result other than Ok.
        setLoginResult(LoginResult::GenericError);
    }
    // Emitted although m_deviceToken did not change: it marks the end of the attempt for whoever
    // waits on it.
    Q_EMIT loggedInChanged();
    LOG_WARNING(lcAuthentication, "Failed to fetch device token: {}, {}, {}", statusText(status),
                body, errorText(error));
}

// Returns true only when this call began a refresh. m_refreshing spans the whole run with its
// retries, while m_fetchingUserToken covers a single attempt, so a second call during a retry
// delay returns false.
bool Authentication::refreshAuthToken()
{
    if (m_deviceToken.isEmpty()) {
        LOG_WARNING(lcAuthentication, "Can't fetch a user token without a device token");
        clearUserToken();
        return false;
    }
    if (!m_refreshing) {
        LOG_DEBUG(lcAuthentication, "Requesting user token");
        m_refreshing = true;
        // If a renewal is already fetching, this returns without a second request, and the reply
        // under way ends the refresh as well.
        fetchUserToken();
        return true;
    }
    LOG_DEBUG(lcAuthentication, "Already refreshing user token");
    return false;
}

void Authentication::fetchUserToken()
{
    // Also ends a retry whose timer fires after a logout, as the device token is gone by then.
    if (m_deviceToken.isEmpty()) {
        LOG_DEBUG(lcAuthentication, "need device token to create user token");
        return;
    }
    // A renewal, a refresh and a start can ask at once: one token answers them all.
    if (m_fetchingUserToken) {
        LOG_DEBUG(lcAuthentication, "User token already being fetched");
        return;
    }
    // Raised before the lookup, because its callback lowers it on failure. Were the callback to
    // run inside fetchHostname, raising the flag afterwards would block each later fetch.
    m_fetchingUserToken = true;
    LOG_INFO(lcAuthentication, "Fetching user token");
    m_hostname.fetchHostname(m_client.get(),
                             [this](const HostResult &host) { onUserTokenHostNameReceived(host); });
}

void Authentication::onUserTokenHostNameReceived(const HostResult &host)
{
    LOG_INFO(lcAuthentication, "userTokenHostname received: {}", hostText(host));
    if (!host) {
        // Must be lowered here, or the retry would stop at the check in fetchUserToken.
        m_fetchingUserToken = false;
        tryRetry();
        return;
    }
    if (m_userTokenRequest) {
        LOG_WARNING(lcAuthentication, "User token request already in flight");
        return;
    }
    http::Request request = createRequest(cloudcalls::newUserToken, host.unwrap_as());
    // Authorized by the device token, since the user token is what is being asked for and may be
    // missing or expired.
    request.setHeader(http::Header::authorization, "Bearer " + m_deviceToken.toStdString());
    LOG_DEBUG(lcAuthentication, "POSTing user/new request");
    m_userTokenRequest = request.id();
    m_client->send(std::move(request), [this](const http::Reply &reply) {
        // Both markers are cleared before the reply is handled, so a listener that asks for a
        // token during the handling is not turned away.
        m_userTokenRequest.reset();
        m_fetchingUserToken = false;
        onUserTokenReplyFinished(reply);
    });
}

void Authentication::onUserTokenReplyFinished(const http::Reply &reply)
{
    const std::optional<int> status = reply.statusCode();
    // A 400's text outlives a 429 and goes with any other outcome, also one without a status.
    // After 400, 429, 200 it is shown through the first two replies and cleared by the third.
    if (!m_badRequestErrorMessage.isEmpty() && status != 400 && status != 429)
        setBadRequestErrorMessage(QString());
    if (reply.isError()) {
        const QString body = QString::fromUtf8(reply.readAll());
        LOG_WARNING(lcAuthentication, "User token error: {}, {}, {:?}", statusText(status),
                    errorText(reply.error()), body.toStdString());
        if (status == 400 && !body.isEmpty())
            setBadRequestErrorMessage(body);
        if (!body.isEmpty())
            Q_EMIT userTokenErrorMessageReceived(body);
        // Tested before the status, so this refusal neither logs out nor retries: the pairing
        // stays, and the next successful fetch lowers the flag again.
        if (body.contains(QLatin1StringView("You must connect a qZ device"))) {
            setDeviceMissing(true);
            m_refreshing = false;
            return;
        }
        // The cloud no longer accepts the device token, so retrying with it is pointless. logout
        // comes first, so listeners of loggedOutFromCloud already find the tokens gone.
        if (status == 403 || status == 401) {
            LOG_DEBUG(lcAuthentication, "Device token timed out");
            logout();
            Q_EMIT loggedOutFromCloud();
            m_refreshing = false;
            return;
        }
        // What is left, such as a lost connection or a server error, may pass, so m_refreshing
        // stays set until the retries succeed or run out.
        tryRetry();
        return;
    }
    const QByteArray token = reply.readAll();
    LOG_DEBUG(lcAuthentication, " got new usertoken: {}", tokenFingerprint(token));
    using State = pefm::libs::user::Settings::State;
    // Only an unset value is changed, so a choice already made is kept when the header comes
    // again.
    if (reply.hasHeader(http::Header::qzMigrateAuthV2)
        && m_userSettings->automaticMigrate.value() == State::unset) {
        LOG_INFO(lcAuthentication, "Detected migration to auth v2");
        m_userSettings->automaticMigrate.setValue(State::enabled);
    }
    setDeviceMissing(false);
    m_refreshing = false;
    // A success starts the next run of failures from the first delay again: otherwise a few
    // failures spread over days would leave a later one without any retry.
    m_retryCount = 0;
    // The new token goes in before checkClock, which asks m_userToken for the clock difference.
    setUserToken(QString::fromUtf8(token), pefm::libs::user::UserToken::Arrival::Fresh);
    checkClock();
}

void Authentication::tryRetry()
{
    // The sixth failure in a row ends the run. The user token held so far stays in place, and a
    // later request starts again from the first delay.
    if (m_retryCount >= kRetryDelays.size()) {
        m_refreshing = false;
        m_retryCount = 0;
        LOG_DEBUG(lcAuthentication, "Exhausted retries for fetching user token");
        return;
    }
    // Scales 32 random bits to 0 to 99 ms without a division: 0x80000000 * 100 >> 32 is 50, so a
    // first retry would wait 2050 ms. The product stays below 2^39 and fits in 64 bits.
    const quint64 random = QRandomGenerator64::global()->generate() & 0xffffffffu;
    const auto delay
        = kRetryDelays[m_retryCount] + std::chrono::milliseconds((kJitterBound * random) >> 32);
    // With this object as the timer's context, a retry still waiting is dropped when the object is
    // destroyed.
    QTimer::singleShot(delay, this, &Authentication::fetchUserToken);
    ++m_retryCount;
    LOG_DEBUG(lcAuthentication, "Retrying fetching user token in {}, retry count: {}", delay,
              m_retryCount);
}

// m_userToken judges the token, and its answer decides whether the store's entry is written or
// removed. Stored and fresh tokens both pass through here, so an unusable stored one is cleaned
// out at the start.
void Authentication::setUserToken(const QString &token,
                                  pefm::libs::user::UserToken::Arrival arrival)
{
    // Only a token that can be used is kept: a refused one would come back at every start.
    if (m_userToken.setUserToken(token.toUtf8(), arrival)) {
        m_userSettings->credentials().write(kUserEntry, token.toUtf8());
        return;
    }
    LOG_WARNING(lcAuthentication, "Refusing a user token without a readable expiry ({})",
                tokenFingerprint(token.toUtf8()));
    m_userSettings->credentials().remove(kUserEntry);
}

// Without a measured difference the one kept so far stays in force.
void Authentication::checkClock()
{
    if (const std::optional<std::chrono::seconds> offset = m_userToken.clockOffset())
        keepClockOffset(*offset);
}

// A positive value means that the date moved forward. With both clocks equal, a jump of one hour
// forward gives an offset of +3,600,000 ms; a computer one day ahead that is set back 24 hours
// returns to 0.
void Authentication::onClockJumped(std::chrono::milliseconds by)
{
    LOG_INFO(lcAuthentication, "This computer's clock was set {} by {}",
             by.count() > 0 ? "forward" : "back",
             std::chrono::floor<std::chrono::seconds>(std::chrono::abs(by)));
    // The cloud's clock went on as before: the difference moved with the date, also for the
    // edits made before the cloud answers, or without it.
    keepClockOffset(cloudclock::offset() + by);
    fetchUserToken();
}

void Authentication::keepClockOffset(std::chrono::milliseconds offset)
{
    // Kept for the starts without the cloud, whose edits are stamped with it as well.
    cloudclock::setOffset(offset);
    // Read back, so that the settings and the warning follow the value that cloudclock holds
    // rather than the argument.
    const std::chrono::milliseconds kept = cloudclock::offset();
    QSettings().setValue(kClockOffsetKey, qint64(kept.count()));
    // Counts in both directions and excludes the limit itself: 300,000 ms is still accepted,
    // 300,001 ms is wrong.
    const bool wrong = std::chrono::abs(kept) > kClockTolerance;
    if (wrong)
        LOG_WARNING(lcAuthentication, "This computer's clock is {} {} the cloud's",
                    std::chrono::floor<std::chrono::seconds>(std::chrono::abs(kept)),
                    kept.count() > 0 ? "ahead of" : "behind");
    // The log line repeats with each measurement, but the signal is raised only when the limit is
    // crossed.
    if (wrong == m_clockWrong)
        return;
    m_clockWrong = wrong;
    Q_EMIT clockWrongChanged();
}

// The bad-request text is dropped even if there is no token. authTokenChanged is emitted only when
// a token was really removed, so repeated calls stay silent.
void Authentication::clearUserToken()
{
    LOG_DEBUG(lcAuthentication, "Clearing user token");
    setBadRequestErrorMessage(QString());
    if (m_userToken.isEmpty())
        return;
    m_userSettings->credentials().remove(kUserEntry);
    m_userToken.clear();
    Q_EMIT authTokenChanged();
}

void Authentication::logout()
{
    abortLogin();
    // Emptied before clearUserToken, whose signal makes listeners read authToken(): they then get
    // Unavailable, not Expired. The copy lives on in the callback, because the cloud needs it to
    // delete the device.
    const QByteArray deviceToken = std::exchange(m_deviceToken, QByteArray());
    m_userSettings->credentials().remove(kDeviceEntry);
    clearUserToken();
    Q_EMIT loggedInChanged();
    // The local logout is complete by now and does not depend on the cloud's answer.
    m_hostname.fetchHostname(m_client.get(), [this, deviceToken](const HostResult &host) {
        onLogoutHostNameReceived(host, deviceToken);
    });
}

void Authentication::onLogoutHostNameReceived(const HostResult &host, const QByteArray &deviceToken)
{
    // The device stays registered in the cloud then, and pairing the same device ID again is
    // answered with 409.
    if (!host) {
        LOG_WARNING(lcAuthentication, "Unable to receive hostname and log out:{}",
                    http::errorMessage(host.unwrap_error_as()));
        return;
    }
    http::Request request = createRequest(cloudcalls::deleteDevice, host.unwrap_as());
    request.setHeader(http::Header::authorization, "Bearer " + deviceToken.toStdString());
    // Captures nothing, so the reply can be logged even if this object is gone by then.
    m_client->send(std::move(request), [](const http::Reply &reply) {
        if (isSuccessStatus(reply.statusCode()))
            LOG_INFO(lcAuthentication, "Logged out successfully");
        else
            LOG_WARNING(lcAuthentication, "Failed to logout: {}:{}", errorText(reply.error()),
                        statusText(reply.statusCode()));
    });
}

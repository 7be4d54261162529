#include "user/authwrapper.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pefm::libs::user::AuthWrapper;
using pefm::libs::user::Condition;
using pefm::libs::user::LoginAuthorization;
using pefm::libs::user::LoginNone;
using pefm::libs::user::LoginOk;
using pefm::libs::user::LoginPartial;
using pefm::libs::user::LoginProcessError;
using pefm::libs::user::LoginProcessResult;
using pefm::libs::user::LoginStatus;
using pefm::libs::user::MockIAuth;
using pefm::libs::user::VerbatimError;

// A back-end whose status the test sets freely, texts included.
class ScriptedAuth : public pefm::libs::user::IAuth
{
public:
    pefm::libs::user::LoginStatus loginStatus() override { return status; }
    void updateLoginStatus() override { ++calls; }
    void login() override { ++calls; }
    void abortLogin() override { ++calls; }
    void logout() override { ++calls; }

    void change(LoginStatus next)
    {
        status = std::move(next);
        loginStatusNotifier();
    }

    LoginStatus status = LoginNone {};
    int calls = 0;
};

// The wrapper's change signals in the order they came.
class WrapperSignals : public QObject
{
public:
    explicit WrapperSignals(AuthWrapper &wrapper)
    {
        connect(&wrapper, &AuthWrapper::loginStateChanged, this,
                [this] { seen.push_back("state"); });
        connect(&wrapper, &AuthWrapper::loggedInChanged, this,
                [this] { seen.push_back("loggedIn"); });
        connect(&wrapper, &AuthWrapper::verbatimErrorInfoChanged, this,
                [this] { seen.push_back("info"); });
    }
    std::vector<std::string> seen;
};

LoginStatus verbatim(std::string title, std::string body)
{
    return LoginPartial {Condition::Verbatim, VerbatimError {std::move(title), std::move(body)}};
}

TEST(AuthWrapperTest, statusChangesSignalStateThenLoginThenTexts)
{
    struct Row
    {
        const char *name;
        LoginStatus from;
        LoginStatus to;
        AuthWrapper::LoginState state;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"none to ok", LoginNone {}, LoginOk {}, AuthWrapper::Ok, {"state", "loggedIn"}},
        {"expired to verbatim",
         LoginPartial {Condition::Expired, std::nullopt},
         verbatim("T", "B"),
         AuthWrapper::Verbatim,
         {"state", "info"}},
        {"verbatim to ok",
         verbatim("T", "B"),
         LoginOk {},
         AuthWrapper::Ok,
         {"state", "loggedIn", "info"}},
        {"verbatim texts change",
         verbatim("T", "B"),
         verbatim("T", "C"),
         AuthWrapper::Verbatim,
         {"info"}},
        {"verbatim without texts",
         LoginOk {},
         LoginPartial {Condition::Verbatim, std::nullopt},
         AuthWrapper::Verbatim,
         {"state", "loggedIn"}},
        {"lacks verification",
         LoginNone {},
         LoginPartial {Condition::LacksEmailVerification, std::nullopt},
         AuthWrapper::LacksEmailVerification,
         {"state"}},
        {"same status", LoginOk {}, LoginOk {}, AuthWrapper::Ok, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedAuth auth;
        auth.status = row.from;
        AuthWrapper wrapper(auth);
        WrapperSignals spy(wrapper);
        auth.change(row.to);
        EXPECT_EQ(spy.seen, row.expected);
        EXPECT_EQ(wrapper.loginState(), row.state);
        EXPECT_EQ(wrapper.loggedIn(), row.state == AuthWrapper::Ok);
    }
}

TEST(AuthWrapperTest, startsFromTheBackEndsStatusAndForwardsItsActions)
{
    ScriptedAuth auth;
    auth.status = verbatim("Title", "Body");
    AuthWrapper wrapper(auth);
    EXPECT_EQ(wrapper.loginState(), AuthWrapper::Verbatim);
    EXPECT_EQ(wrapper.verbatimErrorInfo().title, "Title");
    EXPECT_EQ(wrapper.verbatimErrorInfo().body, "Body");
    wrapper.login();
    wrapper.abortLogin();
    wrapper.logout();
    wrapper.updateLoginStatus();
    EXPECT_EQ(auth.calls, 4);
}

TEST(AuthWrapperTest, loginResultsBecomeSignalsAndLeaveTheState)
{
    ScriptedAuth auth;
    auth.status = LoginOk {};
    AuthWrapper wrapper(auth);
    QSignalSpy code(&wrapper, &AuthWrapper::authorizeCodeReceived);
    QSignalSpy expired(&wrapper, &AuthWrapper::authorizeExpiredUserCode);
    QSignalSpy mismatch(&wrapper, &AuthWrapper::authorizeReauthenticateAccountMismatch);
    QSignalSpy general(&wrapper, &AuthWrapper::authorizeGeneralError);
    QSignalSpy state(&wrapper, &AuthWrapper::loginStateChanged);

    auth.loginProcessNotifier(LoginAuthorization {"ABCD-EFGH", "https://login.example.org", 600});
    ASSERT_EQ(code.count(), 1);
    EXPECT_EQ(code.front().at(0).toString(), "ABCD-EFGH");
    EXPECT_EQ(code.front().at(1).toString(), "https://login.example.org");
    EXPECT_EQ(code.front().at(2).toInt(), 600);
    auth.loginProcessNotifier(LoginAuthorization {"X", "Y", std::int64_t(1) << 40});
    EXPECT_EQ(code.back().at(2).toInt(), std::numeric_limits<int>::max());

    const auto fail = [&](LoginProcessError::Type type) {
        auth.loginProcessNotifier(pestd::make_unexpected(LoginProcessError {type, "why"}));
    };
    fail(LoginProcessError::Type::ReauthenticatedToDifferentAccount);
    fail(LoginProcessError::Type::ExpiredUserCode);
    fail(LoginProcessError::Type::Generic);
    EXPECT_EQ(mismatch.count(), 1);
    EXPECT_EQ(expired.count(), 1);
    EXPECT_EQ(general.count(), 1);
    EXPECT_EQ(state.count(), 0);
    EXPECT_EQ(wrapper.loginState(), AuthWrapper::Ok);
}

TEST(AuthWrapperTest, aDestroyedWrapperIsNotNotified)
{
    ScriptedAuth auth;
    {
        AuthWrapper wrapper(auth);
    }
    auth.change(LoginOk {});
    auth.loginProcessNotifier(LoginAuthorization {"A", "B", 1});
}

TEST(MockIAuthTest, setsTheStatusByStateAndNotifiesEveryTime)
{
    MockIAuth mock;
    AuthWrapper wrapper(mock);
    EXPECT_EQ(wrapper.loginState(), AuthWrapper::NoUser);
    int notified = 0;
    const auto token = mock.loginStatusNotifier.subscribe([&] { ++notified; });
    const pestd::scope_guard unsubscribe(mock.loginStatusNotifier.autoCleanupAction(token));
    for (const AuthWrapper::LoginState state :
         {AuthWrapper::Verbatim, AuthWrapper::Expired, AuthWrapper::LacksEmailVerification,
          AuthWrapper::Ok, AuthWrapper::NoUser}) {
        mock.setLoginState(state);
        EXPECT_EQ(wrapper.loginState(), state);
    }
    mock.setLoginState(AuthWrapper::Verbatim);
    EXPECT_TRUE(wrapper.verbatimErrorInfo().title.isEmpty());
    QSignalSpy changed(&wrapper, &AuthWrapper::loginStateChanged);
    mock.setLoginState(AuthWrapper::Verbatim);
    mock.setLoginState(static_cast<AuthWrapper::LoginState>(17));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(wrapper.loginState(), AuthWrapper::Verbatim);
    EXPECT_EQ(notified, 8);
}

TEST(LoginStatusTest, printedForms)
{
    const struct
    {
        LoginStatus status;
        const char *text;
    } rows[] = {
        {LoginNone {}, "variant(LoginNone{})"},
        {LoginOk {}, "variant(LoginOk{})"},
        {LoginPartial {Condition::Expired, std::nullopt},
         "variant(LoginPartial{condition=Condition::Expired, verbatim=none})"},
        {verbatim("t", "b"),
         "variant(LoginPartial{condition=Condition::Verbatim, verbatim=optional(VerbatimError{"
         "title: t, body: b})})"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(fmt::format("{}", row.status), row.text);
    EXPECT_EQ(fmt::format("{}",
                          LoginProcessResult(pestd::make_unexpected(
                              LoginProcessError {LoginProcessError::Type::ExpiredUserCode, "m"}))),
              "error(LoginProcessError{type: Type::ExpiredUserCode, message: m})");
    EXPECT_EQ(fmt::format("{}", LoginProcessResult(LoginAuthorization {"c", "u", 5})),
              "value(LoginAuthorization{userCode: c, verificationUri: u})");
}

} // namespace

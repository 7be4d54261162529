/*
 * Checks the account record object: which change signals an update or a logout emits and in what
 * order, how scopes drive the feature toggles, and what the record shows when logged or printed.
 * Most signal checks first load a full profile, then attach a recorder and make the change under
 * test, so that only the later signals are compared. The order is part of what is tested, so
 * moving an emission in the object breaks these tests.
 */
#include "user/userinfo.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pefm::libs::user::FeatureToggles;
using pefm::libs::user::ILogout;
using pefm::libs::user::UserInfo;

// The order in which the object's signals came.
class UserInfoSignals : public QObject
{
public:
    explicit UserInfoSignals(UserInfo &info)
    {
        // Makes one slot per signal that appends a fixed name. The names are string literals, so
        // the captured pointers stay valid, and `this` as context ends the connections when the
        // recorder is destroyed.
        const auto note
            = [this](const char *name) { return [this, name] { seen.emplace_back(name); }; };
        connect(&info, &UserInfo::idChanged, this, note("id"));
        connect(&info, &UserInfo::nameChanged, this, note("name"));
        connect(&info, &UserInfo::usernameChanged, this, note("username"));
        connect(&info, &UserInfo::emailChanged, this, note("email"));
        connect(&info, &UserInfo::scopesChanged, this, note("scopes"));
        connect(&info, &UserInfo::vasselinChanged, this, note("vasselin"));
        connect(&info, &UserInfo::createdAtChanged, this, note("createdAt"));
        connect(&info, &UserInfo::accountTypeChanged, this, note("accountType"));
        connect(info.featureToggles(), &FeatureToggles::featureChanged, this, note("feature"));
    }

    std::vector<std::string> seen;
};

// Fills every field with something other than its default, so that emptying the record changes
// each one. The two scopes also switch on client editing and full sync.
UserInfo::Data fullProfile()
{
    UserInfo::Data data;
    data.id = "google|1";
    data.name = "Ada";
    data.username = "ada";
    data.email = "ada@example.org";
    data.scopes = {"sync:tortoise", "docedit"};
    data.vasselin = "acme";
    data.createdAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    data.accountType = UserInfo::Google;
    return data;
}

TEST(UserInfoTest, updatesSignalOnlyTheFieldsThatChangeInRecordOrder)
{
    struct Row
    {
        const char *name;
        // Applied to the full profile for the second update.
        void (*change)(UserInfo::Data &);
        std::vector<std::string> expected;
    };
    // The toggles follow the set of scopes, not their order: swapping "sync:tortoise" for
    // "sync:fox" gives "feature" before "scopes", while reordering the same two gives "scopes"
    // alone.
    const Row rows[] = {
        {"same record", [](UserInfo::Data &) {}, {}},
        {"e-mail only", [](UserInfo::Data &d) { d.email = "b@example.org"; }, {"email"}},
        {"id and scopes with a toggle",
         [](UserInfo::Data &d) {
             d.id = "facebook|2";
             d.scopes = {"sync:fox", "docedit"};
         },
         {"id", "feature", "scopes"}},
        {"scopes reordered, no toggle",
         [](UserInfo::Data &d) {
             d.scopes = {"docedit", "sync:tortoise"};
         },
         {"scopes"}},
        {"empty record",
         [](UserInfo::Data &d) { d = UserInfo::Data(); },
         {"id", "name", "username", "email", "feature", "scopes", "vasselin", "createdAt",
          "accountType"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UserInfo info;
        info.updateFromData(fullProfile());
        UserInfo::Data next = fullProfile();
        row.change(next);
        // Attached after the first update, whose signals would otherwise be recorded too.
        UserInfoSignals spy(info);
        info.updateFromData(next);
        EXPECT_EQ(spy.seen, row.expected);
        EXPECT_EQ(info.email(), next.email);
        EXPECT_EQ(info.scopes(), next.scopes);
    }
}

TEST(UserInfoTest, aProfileSwitchesTheTogglesAndLogoutEmptiesEverything)
{
    UserInfo info;
    EXPECT_EQ(info.getAccountTypeString(), "Undefined");
    // Without a valid creation time the age is 0 days.
    EXPECT_EQ(info.daysSinceCreation(), 0);
    {
        UserInfoSignals spy(info);
        // Logging out an object that is already empty changes nothing and so must stay silent.
        info.logout();
        EXPECT_TRUE(spy.seen.empty());
    }

    info.updateFromData(fullProfile());
    EXPECT_EQ(info.getAccountTypeString(), "Google");
    EXPECT_TRUE(info.featureToggles()->clientEdit());
    EXPECT_EQ(info.featureToggles()->syncFlag(), FeatureToggles::Full);
    // The profile dates from 2 January 2024, so the loose bound holds on any clock past October
    // 2024.
    EXPECT_GT(info.daysSinceCreation(), 300);

    UserInfoSignals spy(info);
    info.logout();
    // Logout has an order of its own: account type and creation time come before the scopes,
    // unlike in an update. Both toggles change here, yet "feature" comes once.
    EXPECT_EQ(spy.seen,
              (std::vector<std::string> {"id", "name", "username", "email", "accountType",
                                         "createdAt", "feature", "scopes", "vasselin"}));
    EXPECT_TRUE(info.id().isEmpty());
    EXPECT_FALSE(info.createdAt().isValid());
    EXPECT_FALSE(info.featureToggles()->clientEdit());
    EXPECT_EQ(info.featureToggles()->syncFlag(), FeatureToggles::None);
}

TEST(UserInfoTest, theIdentityStaysOutOfTheLogAtEveryLevel)
{
    qztest::CategoryLogCapture log("qz.user.userinfo", true);
    UserInfo info;
    info.updateFromData(fullProfile());
    info.logout();
    const std::vector<QString> messages = log.messages();
    // With an empty log the loop below would pass without having checked anything.
    ASSERT_FALSE(messages.empty());
    for (const QString &message : messages) {
        // The search is case-sensitive, so the name and the username are both listed.
        for (const char *secret : {"google|1", "Ada", "ada", "example.org"})
            EXPECT_FALSE(message.contains(QLatin1String(secret))) << message.toStdString();
    }
}

TEST(UserInfoTest, aCreationTimeInTheFutureCountsBackwards)
{
    UserInfo info;
    info.setCreatedAt(QDateTime::currentDateTime().addDays(3));
    // A little less than three days remain by now. Counting whole days gives -2 and counting
    // calendar dates gives -3; the bound accepts both.
    EXPECT_LE(info.daysSinceCreation(), -2);
}

TEST(UserInfoTest, isALogoutThroughTheMetaObjectSystem)
{
    UserInfo info;
    QObject *object = &info;
    // Casting from a plain QObject works only if the class declares the interface to the
    // meta-object system; inheriting from it is not enough.
    EXPECT_EQ(qobject_cast<ILogout *>(object), static_cast<ILogout *>(&info));
    EXPECT_NE(object->qt_metacast("pefm.libs.user.ILogout"), nullptr);
}

TEST(UserInfoTest, theRecordPrintsEveryFieldByNameAndHidesTheIdentity)
{
    UserInfo::Data data = fullProfile();
    // An identity field that is set prints as <hidden>, while an empty one prints as nothing, so a
    // log still tells whether it was there.
    EXPECT_EQ(fmt::format("{}", data),
              "UserInfo::Data{.id = <hidden>, .name = <hidden>, .username = <hidden>, .email = "
              "<hidden>, .scopes = [sync:tortoise, docedit], .vasselin = acme, "
              ".createdAt = 2024-01-02T03:04:05.000Z, .accountType = Google}");
    // The first 60 characters end just inside ".scopes", which leaves the defaults of the later
    // fields out of the comparison.
    EXPECT_EQ(fmt::format("{}", UserInfo::Data {}).substr(0, 60),
              "UserInfo::Data{.id = , .name = , .username = , .email = , .s");
}

TEST(DeviceDescriptionTest, namesTheClientKind)
{
    // A kind outside 0 to 2 loses only the prefix: 7 and -1 both give "-windows", dash included.
    const struct
    {
        int kind;
        const char *expected;
    } rows[] = {{0, "emulator-windows"},
                {1, "desktop-windows"},
                {2, "mobile-windows"},
                {7, "-windows"},
                {-1, "-windows"}};
    for (const auto &row : rows)
        EXPECT_EQ(pefm::libs::user::deviceDescription(row.kind), row.expected) << row.kind;
}

} // namespace

/*
 * Checks that a state written as JSON and read back is the same state, and that reading refuses
 * damaged documents with an error that says where the damage is. The tests start from one sample
 * state with one account and one device. The later ones parse its JSON, change it and hand the
 * result to stateFromJson, so a refusal can come only from that change.
 */
#include "state.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace localcloud;

State sampleState()
{
    // The odd 123 milliseconds matter: dates written in whole seconds would fail the comparison
    // after the round trip.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    State state;
    state.accounts.push_back({"local|1", "Name", "nick", "a@b", time});
    state.devices.push_back({"d1", "local|1", "device-id", "desktop-linux", time.addSecs(5)});
    return state;
}

TEST(LocalCloudState, survivesItsJsonForm)
{
    const State state = sampleState();
    const auto read = stateFromJson(stateToJson(state));
    ASSERT_TRUE(read.has_value()) << read.unwrap_error_as().toStdString();
    EXPECT_EQ(read.unwrap_as(), state);
}

TEST(LocalCloudState, readsTheOpenCodesOfEarlierVersionsAsNone)
{
    QJsonObject root = QJsonDocument::fromJson(stateToJson(sampleState())).object();
    // The expiresAt here is no date, so the document is readable only if the list's entries are
    // not checked at all.
    root.insert("codes",
                QJsonArray {QJsonObject {
                    {"code", "abcdefgh"}, {"account", "local|1"}, {"expiresAt", "x"}}});
    const auto read = stateFromJson(QJsonDocument(root).toJson());
    ASSERT_TRUE(read.has_value()) << read.unwrap_error_as().toStdString();
    EXPECT_EQ(read.unwrap_as(), sampleState());
    EXPECT_FALSE(stateToJson(read.unwrap_as()).contains("abcdefgh"));
}

TEST(LocalCloudState, refusesDamagedDocumentsNamingTheFirstFault)
{
    const QJsonObject good = QJsonDocument::fromJson(stateToJson(sampleState())).object();
    // Damages one member of the list's first entry in a copy of the good document; an undefined
    // value removes the member instead. So changed("accounts", "id", 5) must be refused at
    // accounts[0].id.
    const auto changed = [&](const char *list, const char *member, const QJsonValue &value) {
        QJsonObject root = good;
        QJsonArray array = root.value(list).toArray();
        QJsonObject entry = array.at(0).toObject();
        if (value.isUndefined())
            entry.remove(member);
        else
            entry.insert(member, value);
        // Qt hands out the array and the entry as copies, so both must be put back or the document
        // stays undamaged.
        array.replace(0, entry);
        root.insert(list, array);
        return QJsonDocument(root).toJson();
    };
    QJsonObject otherVersion = good;
    otherVersion.insert("version", 2);
    QJsonObject noDevices = good;
    noDevices.remove("devices");

    const struct
    {
        const char *name;
        QByteArray json;
        const char *error;
    } rows[] = {
        {"not JSON", "{", "not a JSON object"},
        {"array", "[]", "not a JSON object"},
        {"other version", QJsonDocument(otherVersion).toJson(), "unknown version 2"},
        {"no device list", QJsonDocument(noDevices).toJson(), "missing or malformed devices"},
        {"account id a number", changed("accounts", "id", 5),
         "missing or malformed accounts[0].id"},
        {"device without id", changed("devices", "deviceID", QJsonValue::Undefined),
         "missing or malformed devices[0].deviceID"},
        {"bad date", changed("devices", "pairedAt", "tomorrow"),
         "missing or malformed devices[0].pairedAt"},
    };
    for (const auto &row : rows) {
        const auto read = stateFromJson(row.json);
        ASSERT_FALSE(read.has_value()) << row.name;
        // Only the start is compared, so an error may go on with more detail.
        EXPECT_TRUE(read.unwrap_error_as().startsWith(QLatin1String(row.error)))
            << row.name << ": " << read.unwrap_error_as().toStdString();
    }
}

} // namespace

/*
 * Runs WebRtc::parse over a table of JSON texts and compares the servers it returns, field by
 * field and in order. The rows cover absent or mistyped lists, mistyped members and entries that
 * name no url.
 */
#include "webrtc/webrtcconfigparser.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

TEST(WebRtcConfigParser, readsTheIceServersOfARoom)
{
    struct Row
    {
        const char *name;
        const char *json;
        std::vector<WebRtc::IceServerConfig> servers;
    };
    // Expected servers are written as url, username, credential. The number 7 in a list gives an
    // entry of empty strings ahead of turn:b rather than being skipped.
    const std::vector<Row> rows {
        {"empty object", "{}", {}},
        {"empty list", R"({"ice_servers": []})", {}},
        {"not a list", R"({"ice_servers": 5})", {}},
        {"the list under another key", R"({"iceServers": [{"url": "stun:a"}]})", {}},
        {"url only", R"({"ice_servers": [{"url": "stun:a:3478"}]})", {{"stun:a:3478", "", ""}}},
        {"a number first",
         R"({"ice_servers": [7, {"url": "turn:b", "username": "u", "credential": "c"}]})",
         {{"", "", ""}, {"turn:b", "u", "c"}}},
        {"members that are not text",
         R"({"ice_servers": [{"url": 1, "username": null, "credential": true}]})",
         {{"", "", ""}}},
        {"order kept",
         R"({"ice_servers": [{"url": "stun:1"}, {"url": "stun:2"}, {"url": ""}]})",
         {{"stun:1", "", ""}, {"stun:2", "", ""}, {"", "", ""}}},
    };
    for (const Row &row : rows) {
        const WebRtc::WebRtcConfig config
            = WebRtc::parse(QJsonDocument::fromJson(row.json).object());
        // The flag follows the number of entries, not their content: one server with three empty
        // strings still sets it.
        EXPECT_EQ(config.hasIceServers, !row.servers.empty()) << row.name;
        // Stops the test on a mismatch, since the loop below indexes both lists by the expected
        // size.
        ASSERT_EQ(config.iceServers.size(), row.servers.size()) << row.name;
        for (std::size_t i = 0; i < row.servers.size(); ++i) {
            EXPECT_EQ(config.iceServers[i].url, row.servers[i].url) << row.name;
            EXPECT_EQ(config.iceServers[i].username, row.servers[i].username) << row.name;
            EXPECT_EQ(config.iceServers[i].credential, row.servers[i].credential) << row.name;
        }
    }
}

} // namespace

#pragma once

// A signed-in device of a fresh service and the sync calls as a client makes them, with the
// checksum fields that clients send.

#include "checksums.h"
#include "pairing.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace lctest {

inline QByteArray blobName(const QByteArray &data)
{
    return localcloud::sha256Hex(data);
}

class SyncFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(options())) << server.errorString().toStdString();
        client = std::make_unique<HttpsClient>(server.url(), server.sslConfiguration());
        device = pairDevice(server, *client, "desktop-1");
        ASSERT_FALSE(device.userToken.isEmpty());
    }
    virtual localcloud::testing::ServerOptions options() { return {}; }

    HttpsClient::Headers identity(const QByteArray &token = {}) const
    {
        HttpsClient::Headers headers
            = HttpsClient::bearer(token.isEmpty() ? device.userToken : token);
        headers.append(std::pair<QByteArray, QByteArray>("qz-sync-id",
                                                         "0f8fad5b-d9cb-469f-a165-70867728950e"));
        headers.append(std::pair<QByteArray, QByteArray>("qz-batch-number", "1"));
        return headers;
    }

    Response putFile(const QByteArray &name, const QByteArray &body,
                     const QByteArray &fileName = "3f6c2a1e-0000-4000-8000-000000000001.content",
                     std::optional<QByteArray> checksum = std::nullopt)
    {
        HttpsClient::Headers headers = identity();
        headers.append(
            std::pair<QByteArray, QByteArray>("content-type", "application/octet-stream"));
        headers.append(std::pair<QByteArray, QByteArray>("qz-filename", fileName));
        headers.append(std::pair<QByteArray, QByteArray>(
            "x-goog-hash", checksum.value_or(localcloud::googHashOf(body))));
        return client->send("PUT", "/sync/v3/files/" + QString::fromLatin1(name), body, headers);
    }
    Response putBlob(const QByteArray &body) { return putFile(blobName(body), body); }

    Response getFile(const QByteArray &name, const QByteArray &range = {})
    {
        HttpsClient::Headers headers = identity();
        headers.append(std::pair<QByteArray, QByteArray>(
            "qz-filename", "3f6c2a1e-0000-4000-8000-000000000001.content"));
        if (!range.isEmpty())
            headers.append(std::pair<QByteArray, QByteArray>("range", range));
        return client->get("/sync/v3/files/" + QString::fromLatin1(name), headers);
    }

    Response getRoot(const QByteArray &token = {})
    {
        HttpsClient::Headers headers = identity(token);
        headers.append(std::pair<QByteArray, QByteArray>("qz-filename", "roothash"));
        return client->get("/sync/v4/root", headers);
    }

    static QByteArray rootBody(qint64 generation, const QByteArray &hash, bool broadcast)
    {
        return QJsonDocument(QJsonObject {{"broadcast", broadcast},
                                          {"generation", generation},
                                          {"hash", QString::fromLatin1(hash)}})
            .toJson();
    }

    Response putRoot(qint64 generation, const QByteArray &hash, bool broadcast = true,
                     const QByteArray &token = {})
    {
        HttpsClient::Headers headers = identity(token);
        headers.append(std::pair<QByteArray, QByteArray>("qz-filename", "roothash"));
        // Of the hash text, not of the body.
        headers.append(
            std::pair<QByteArray, QByteArray>("x-goog-hash", localcloud::googHashOf(hash)));
        return client->send("PUT", "/sync/v3/root", rootBody(generation, hash, broadcast), headers);
    }

    static QJsonObject json(const Response &response)
    {
        return QJsonDocument::fromJson(response.body).object();
    }
    // Whether the reply's x-goog-hash is the CRC-32C of its body.
    static bool checksumMatches(const Response &response, const QByteArray &whole)
    {
        return localcloud::crc32cFromGoogHash(response.header("x-goog-hash"))
            == localcloud::crc32c::value(whole);
    }

    Server server;
    std::unique_ptr<HttpsClient> client;
    PairedDevice device;
};

} // namespace lctest

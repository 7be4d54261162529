#include "testsupport/environment.h"
#include "webrtc-pair.h"

#include <gtest/gtest.h>

namespace {

using webrtctest::ManagerPair;

// The address of a candidate line: "candidate:<foundation> <component> <transport> <priority>
// <address> <port> typ <type> ...".
QString candidateAddress(const QString &candidate)
{
    const QStringList fields = candidate.split(u' ', Qt::SkipEmptyParts);
    return fields.size() > 4 ? fields.at(4) : QString();
}

// Tests and the tablet's stand-in name loopback so that no test sends traffic beyond this
// machine; the managers that the program's factory makes must offer nothing else.
TEST(WebRtcManager, theDefaultFactoryKeepsCandidatesOnTheAddressesTheEnvironmentNames)
{
    const struct
    {
        const char *name;
        QByteArray listed;
    } rows[] = {
        {"loopback", "127.0.0.1"},
        {"loopback among entries that name no address", " 127.0.0.1 ,eth0;true,,"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const qztest::EnvironmentVariable environment(WebRtc::kLocalAddressesVariable, row.listed);
        ManagerPair pair {QStringList()};
        QSignalSpy opened(pair.answerer.get(), &WebRtc::Manager::channelOpened);
        QStringList candidates;
        for (auto *manager : {pair.offerer.get(), pair.answerer.get()}) {
            QObject::connect(manager, &WebRtc::Manager::signalingData, &pair.context,
                             [&candidates](const QString &, const QJsonObject &json) {
                                 if (json.value("type").toString() == u"candidate")
                                     candidates.append(json.value("candidate").toString());
                             });
        }
        pair.offerer->sendOffer(QStringLiteral("desktop"), QStringLiteral("screenshare"));
        ASSERT_TRUE(opened.wait(30000));
        ASSERT_FALSE(candidates.isEmpty());
        for (const QString &candidate : std::as_const(candidates))
            EXPECT_EQ(candidateAddress(candidate), u"127.0.0.1") << candidate.toStdString();
    }
}

} // namespace

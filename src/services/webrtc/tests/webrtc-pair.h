#pragma once

// Two managers on this thread that signal each other directly: the offering side opens a
// data channel towards the answering side, as the tablet does towards the desktop.

#include "webrtc/webrtc.h"

#include <QJsonObject>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

namespace webrtctest {

struct ManagerPair
{
    // No addresses: the managers keep what the default factory gave them.
    explicit ManagerPair(const QStringList &localAddresses = {QStringLiteral("127.0.0.1")})
    {
        if (!localAddresses.isEmpty()) {
            offerer->setLocalAddresses(localAddresses);
            answerer->setLocalAddresses(localAddresses);
        }
        // signalingData comes from the library's threads; queued onto this one.
        QObject::connect(offerer.get(), &WebRtc::Manager::signalingData, &context,
                         [this](const QString &, const QJsonObject &json) {
                             if (answerer)
                                 answerer->onSignalingMessage(QStringLiteral("tablet"), json);
                         });
        QObject::connect(answerer.get(), &WebRtc::Manager::signalingData, &context,
                         [this](const QString &, const QJsonObject &json) {
                             if (offerer)
                                 offerer->onSignalingMessage(QStringLiteral("desktop"), json);
                         });
    }

    QObject context;
    std::unique_ptr<WebRtc::Manager> offerer = WebRtc::makeDefaultManagerFactory()->create();
    std::unique_ptr<WebRtc::Manager> answerer = WebRtc::makeDefaultManagerFactory()->create();
};

} // namespace webrtctest

#pragma once

// One data channel of a WebRTC peer as a Qt object, always owned through a shared pointer
// by its peer's channel table. Created, written, signalled and destroyed on the manager's
// thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace rtc {
class DataChannel;
}

namespace WebRtc {

class Peer;

class Channel : public QObject, public std::enable_shared_from_this<Channel>
{
    Q_OBJECT
public:
    Channel(std::weak_ptr<Peer> peer, QString label, std::shared_ptr<rtc::DataChannel> channel);
    ~Channel() override;

    const QString &label() const { return m_label; }
    const std::weak_ptr<Peer> &peer() const { return m_peer; }
    const std::shared_ptr<rtc::DataChannel> &dataChannel() const { return m_dataChannel; }

    // True when every byte was handed to the data channel, in messages of at most its
    // largest message size.
    bool write(const QByteArray &bytes);

Q_SIGNALS:
    void disconnected(WebRtc::Channel *self);
    void data(WebRtc::Channel *self, QByteArray bytes);

private:
    std::weak_ptr<Peer> m_peer;
    QString m_label;
    std::shared_ptr<rtc::DataChannel> m_dataChannel;
};

} // namespace WebRtc

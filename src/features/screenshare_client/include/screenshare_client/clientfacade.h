#pragma once

// The one object through which the window sees screen share (the QML singleton
// "ScreenShareClient"): it owns the "ScreenShare" thread and the session on it, mirrors the
// session's state and picture on the GUI thread, and turns the window's actions into queued
// calls on the session.

#include <screenshare_core/worker.h>

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <memory>

namespace screenshare {

class Client;

class ClientFacade : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY activeChanged)
    Q_PROPERTY(bool retrying READ retrying NOTIFY retryingChanged)
    Q_PROPERTY(double framebufferWidth READ framebufferWidth NOTIFY framebufferSizeChanged)
    Q_PROPERTY(double framebufferHeight READ framebufferHeight NOTIFY framebufferSizeChanged)
    Q_PROPERTY(int rotation READ rotation WRITE setRotation NOTIFY rotationChanged)
    // The last session ended because the tablet went silent or its connection broke, not by
    // the tablet's or the person's own end of it.
    Q_PROPERTY(bool tabletStoppedAnswering READ tabletStoppedAnswering NOTIFY
                   tabletStoppedAnsweringChanged)

public:
    explicit ClientFacade(WorkerDependencies dependencies);
    ~ClientFacade() override;

    bool active() const { return m_active; }
    bool initialized() const { return m_initialized; }
    bool retrying() const { return m_retrying; }
    double framebufferWidth() const { return m_framebuffer.width(); }
    double framebufferHeight() const { return m_framebuffer.height(); }
    int rotation() const { return m_rotation; }
    bool tabletStoppedAnswering() const { return m_tabletStoppedAnswering; }
    void setRotation(int rotation);
    QImage framebuffer() const { return m_framebuffer; }

    Q_INVOKABLE void acceptConnection();
    Q_INVOKABLE void declineConnection();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void joinActiveRoom() const;

    // For tests: the session, which lives on the worker's thread.
    Client *client() const { return m_client.get(); }

Q_SIGNALS:
    void activeChanged();
    void retryingChanged();
    void framebufferUpdated(QRect updateRect);
    void framebufferSizeChanged();
    void cursorUpdated(QPoint point);
    void serverAvailableChanged();
    void rotationChanged(int rotation);
    void scopesChanged();
    void connected(int clientId);
    void disconnected(int clientId);
    void connectionFailed();
    void roomNotFound();
    // The tablet's request went with its room before the person answered it.
    void requestWithdrawn();
    void tabletStoppedAnsweringChanged();

private:
    void initialize();
    void postToClient(std::function<void(Client &)> call) const;

    std::unique_ptr<Worker> m_worker;
    std::unique_ptr<Client> m_client;
    bool m_active = false;
    bool m_initialized = false;
    bool m_retrying = false;
    int m_rotation = 0;
    bool m_tabletStoppedAnswering = false;
    QImage m_framebuffer;
};

} // namespace screenshare

#pragma once

// Runs every transfer of one libcurl transport on one multi handle, driven by the Qt event
// loop of the transport's thread: libcurl's sockets become socket notifiers, its timeout a
// single-shot timer, and each finished transfer a call of the completion function. Nothing
// polls and nothing blocks.
//
// libcurl 7.88 has no completion notification: the finished transfers are collected with
// curl_multi_info_read after every socket action. It cannot list the handles of a multi
// handle either, so the manager keeps its own list, and it cannot tell a multi handle to
// drop its connections: clearing makes the transfers added from then on open fresh
// connections and replaces the multi handle as soon as no transfer runs in it.

#include "curl-options.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace http::curl {

class NetworkManager : public QObject
{
    Q_OBJECT

public:
    using CompletionFunction = std::function<void(CurlHandle, CURLcode)>;
    using LabelFunction = std::function<std::string(CurlHandle)>;

    NetworkManager(CompletionFunction completion, LabelFunction label);
    ~NetworkManager() override;

    // Starts the transfer on the next pass of the event loop; false when it cannot.
    bool add(CurlHandle handle);
    // Harmless for a handle that is no longer in the multi handle.
    void remove(CurlHandle handle);
    void clearConnectionCache();
    // Runs the action now, or once the call into libcurl under way has returned: libcurl
    // forbids removing or cleaning up an easy handle from inside its callbacks.
    void whenOutsideLibcurl(std::function<void()> action);

    bool isInitialised() const { return m_multi != nullptr; }
    std::size_t socketCount() const { return m_sockets.size(); }
    // The easy handles in the multi handle, in the order they were added.
    std::vector<CurlHandle> handles() const { return m_handles; }

    // The entry points that libcurl calls, reachable for tests.
    int socketCallbackImpl(CurlHandle handle, curl_socket_t socket, int what);
    void timerCallbackImpl(long timeoutMs);
    const QTimer &timer() const { return m_timer; }

private:
    struct MultiDeleter
    {
        void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
    };

    struct SocketNotifiers
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int socketCallback(CURL *easy, curl_socket_t socket, int what, void *manager,
                              void *socketPointer);
    static int timerCallback(CURLM *multi, long timeoutMs, void *manager);

    // Creates and configures the multi handle; leaves it empty when that fails.
    void createMulti();
    template<typename Value>
    bool setopt(CURLMoption option, Value value);
    void onTimerTimeout();
    void action(curl_socket_t socket, int eventMask);
    void collectFinished();
    void abortAll();
    void setNotifierEnabled(CurlHandle handle, QSocketNotifier &notifier, bool enabled,
                            curl_socket_t socket);
    // Replaces the multi handle when a clear is pending, no transfer runs and libcurl is not
    // in the middle of a call of this manager.
    void rebuildWhenIdle();
    void runDeferredActions();

    CompletionFunction m_completion;
    LabelFunction m_label;
    std::map<curl_socket_t, SocketNotifiers> m_sockets;
    QTimer m_timer;
    int m_runningCount = 0;
    std::vector<CurlHandle> m_handles;
    bool m_clearPending = false;
    // Depth of calls into libcurl under way (a completion may run a nested event loop).
    int m_actionDepth = 0;
    // Calls of curl_multi_socket_action under way, and what waits for their end.
    int m_libcurlCalls = 0;
    std::vector<std::function<void()>> m_deferredActions;
    std::unique_ptr<CURLM, MultiDeleter> m_multi;
};

} // namespace http::curl

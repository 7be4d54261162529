#include "network-manager.h"

#include "http-log.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace http::curl {

namespace {

using http::detail::lcHttpCurlNet;

constexpr long kMaxHostConnections = 6;

} // namespace

NetworkManager::NetworkManager(CompletionFunction completion, LabelFunction label)
    : m_completion(std::move(completion)), m_label(std::move(label))
{
    createMulti();
    if (!m_multi)
        return;
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NetworkManager::onTimerTimeout);
}

NetworkManager::~NetworkManager()
{
    runDeferredActions();
    m_multi.reset();
    m_timer.stop();
    m_sockets.clear();
}

void NetworkManager::createMulti()
{
    m_multi.reset(curl_multi_init());
    if (!m_multi) {
        LOG_CRITICAL(lcHttpCurlNet, "Failed to initialise");
        return;
    }
    bool ok = setopt(CURLMOPT_SOCKETFUNCTION, &NetworkManager::socketCallback);
    ok = setopt(CURLMOPT_SOCKETDATA, static_cast<void *>(this)) && ok;
    ok = setopt(CURLMOPT_TIMERFUNCTION, &NetworkManager::timerCallback) && ok;
    ok = setopt(CURLMOPT_TIMERDATA, static_cast<void *>(this)) && ok;
    ok = setopt(CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections) && ok;
    if (!ok) {
        LOG_CRITICAL(lcHttpCurlNet, "Failed to set curl options");
        m_multi.reset();
    }
}

template<typename Value>
bool NetworkManager::setopt(CURLMoption option, Value value)
{
    const CURLMcode code = curl_multi_setopt(m_multi.get(), option, value);
    if (code == CURLM_OK)
        return true;
    LOG_CRITICAL(lcHttpCurlNet, "Error with curl_multi_setopt({}): {}", static_cast<int>(option),
                 codeText(code));
    return false;
}

bool NetworkManager::add(CurlHandle handle)
{
    LOG_DEBUG(lcHttpCurlNet, "{}: Adding request", m_label(handle));
    rebuildWhenIdle();
    if (!m_multi) {
        LOG_CRITICAL(lcHttpCurlNet, "{}: Failed to add request: not initialised", m_label(handle));
        return false;
    }
    // Connections from before a clear may still be pooled while other transfers run.
    if (m_clearPending)
        curl_easy_setopt(handle.get(), CURLOPT_FRESH_CONNECT, 1L);
    const CURLMcode code = curl_multi_add_handle(m_multi.get(), handle.get());
    if (code != CURLM_OK) {
        LOG_CRITICAL(lcHttpCurlNet, "{}: Failed to add request: {}", m_label(handle),
                     codeText(code));
        return false;
    }
    m_handles.push_back(handle);
    return true;
}

void NetworkManager::remove(CurlHandle handle)
{
    LOG_DEBUG(lcHttpCurlNet, "{}: Removing request", m_label(handle));
    const auto it = std::find(m_handles.begin(), m_handles.end(), handle);
    if (it == m_handles.end() || !m_multi)
        return;
    m_handles.erase(it);
    const CURLMcode code = curl_multi_remove_handle(m_multi.get(), handle.get());
    if (code != CURLM_OK)
        LOG_CRITICAL(lcHttpCurlNet, "{}: Failed to remove request: {}", m_label(handle),
                     codeText(code));
}

void NetworkManager::clearConnectionCache()
{
    LOG_DEBUG(lcHttpCurlNet, "Clearing connection cache");
    if (!m_multi) {
        LOG_CRITICAL(lcHttpCurlNet, "Failed to clear connection cache: not initialised");
        return;
    }
    m_clearPending = true;
    rebuildWhenIdle();
}

void NetworkManager::whenOutsideLibcurl(std::function<void()> action)
{
    if (m_libcurlCalls == 0)
        action();
    else
        m_deferredActions.push_back(std::move(action));
}

void NetworkManager::runDeferredActions()
{
    while (m_libcurlCalls == 0 && !m_deferredActions.empty()) {
        for (const std::function<void()> &action : std::exchange(m_deferredActions, {}))
            action();
    }
}

void NetworkManager::rebuildWhenIdle()
{
    if (!m_clearPending || m_actionDepth > 0 || !m_handles.empty() || !m_multi)
        return;
    m_clearPending = false;
    // Closing the pooled connections reports their sockets as removed.
    m_multi.reset();
    m_sockets.clear();
    m_timer.stop();
    m_runningCount = 0;
    createMulti();
}

int NetworkManager::socketCallback(CURL *easy, curl_socket_t socket, int what, void *manager,
                                   void *)
{
    try {
        return static_cast<NetworkManager *>(manager)->socketCallbackImpl(CurlHandle(easy), socket,
                                                                          what);
    } catch (...) {
        LOG_CRITICAL(lcHttpCurlNet,
                     "Unhandled exception in socketCallback, all running "
                     "transactions will be aborted");
        return -1;
    }
}

int NetworkManager::socketCallbackImpl(CurlHandle handle, curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        LOG_DEBUG(lcHttpCurlNet, "{}: Removing socket notifiers for socket:{}", m_label(handle),
                  socket);
        m_sockets.erase(socket);
    } else {
        auto it = m_sockets.find(socket);
        if (it == m_sockets.end()) {
            SocketNotifiers notifiers;
            notifiers.read = std::make_unique<QSocketNotifier>(QSocketNotifier::Read);
            notifiers.write = std::make_unique<QSocketNotifier>(QSocketNotifier::Write);
            connect(notifiers.read.get(), &QSocketNotifier::activated, this,
                    [this, socket] { action(socket, CURL_CSELECT_IN); });
            connect(notifiers.write.get(), &QSocketNotifier::activated, this,
                    [this, socket] { action(socket, CURL_CSELECT_OUT); });
            notifiers.read->setSocket(socket);
            notifiers.write->setSocket(socket);
            it = m_sockets.emplace(socket, std::move(notifiers)).first;
        }
        setNotifierEnabled(handle, *it->second.read,
                           what == CURL_POLL_IN || what == CURL_POLL_INOUT, socket);
        setNotifierEnabled(handle, *it->second.write,
                           what == CURL_POLL_OUT || what == CURL_POLL_INOUT, socket);
    }
    LOG_DEBUG(lcHttpCurlNet, "{} socket notifiers active", m_sockets.size());
    return 0;
}

void NetworkManager::setNotifierEnabled(CurlHandle handle, QSocketNotifier &notifier, bool enabled,
                                        curl_socket_t socket)
{
    if (notifier.isEnabled() == enabled)
        return;
    notifier.setEnabled(enabled);
    LOG_DEBUG(lcHttpCurlNet, "{}: {} {} notifier for socket:{}", m_label(handle),
              enabled ? "Enabled" : "Disabled",
              notifier.type() == QSocketNotifier::Read ? "Read" : "Write", socket);
}

int NetworkManager::timerCallback(CURLM *, long timeoutMs, void *manager)
{
    try {
        static_cast<NetworkManager *>(manager)->timerCallbackImpl(timeoutMs);
        return 0;
    } catch (...) {
        LOG_CRITICAL(lcHttpCurlNet,
                     "Unhandled exception in timerCallback, all running "
                     "transactions will be aborted");
        return -1;
    }
}

void NetworkManager::timerCallbackImpl(long timeoutMs)
{
    if (timeoutMs == -1) {
        LOG_DEBUG(lcHttpCurlNet, "Stopping timer");
        m_timer.stop();
        return;
    }
    LOG_DEBUG(lcHttpCurlNet,
              "Setting timer interval to {}ms with existing interval {}ms and {}ms remaining",
              timeoutMs, m_timer.interval(), m_timer.remainingTime());
    // A running timer restarts: it next fires that many milliseconds from now either way.
    m_timer.setInterval(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    if (!m_timer.isActive())
        m_timer.start();
}

void NetworkManager::onTimerTimeout()
{
    LOG_DEBUG(lcHttpCurlNet, "timeout");
    action(CURL_SOCKET_TIMEOUT, 0);
}

void NetworkManager::action(curl_socket_t socket, int eventMask)
{
    if (!m_multi)
        return;
    ++m_actionDepth;
    int running = 0;
    ++m_libcurlCalls;
    const CURLMcode code = curl_multi_socket_action(m_multi.get(), socket, eventMask, &running);
    --m_libcurlCalls;
    // Before the finished transfers are collected: a transfer discarded meanwhile leaves the
    // multi handle with its completion.
    runDeferredActions();
    if (code != CURLM_OK) {
        LOG_CRITICAL(lcHttpCurlNet, "Socket action error, socket:{}: {}. Aborting all requests",
                     socket, codeText(code));
        abortAll();
    } else {
        if (running != m_runningCount) {
            LOG_DEBUG(lcHttpCurlNet, "{} running", running);
            m_runningCount = running;
        }
        collectFinished();
    }
    --m_actionDepth;
    rebuildWhenIdle();
}

void NetworkManager::collectFinished()
{
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi.get(), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message lives in libcurl's queue only until the handle is removed.
        const CurlHandle handle(message->easy_handle);
        const CURLcode result = message->data.result;
        remove(handle);
        const std::string label = m_label(handle);
        try {
            m_completion(handle, result);
        } catch (const std::exception &error) {
            LOG_CRITICAL(lcHttpCurlNet, "{}: Unhandled exception in completion callback ({})",
                         label, error.what());
        } catch (...) {
            LOG_CRITICAL(lcHttpCurlNet, "{}: Unhandled exception in completion callback", label);
        }
    }
}

void NetworkManager::abortAll()
{
    const std::vector<CurlHandle> all = m_handles;
    for (const CurlHandle handle : all)
        remove(handle);
    for (const CurlHandle handle : all)
        m_completion(handle, CURLE_ABORTED_BY_CALLBACK);
}

} // namespace http::curl

#pragma once

// One home of the sync soak: the program started through tools/run as a person starts it,
// its window kept at a place of its own on the shared screen, and what its log has told of
// its sync so far, read as the log grows.

#include "road-sync.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>

#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace soak {

using windowtest::RoadSession;
using windowtest::SharedCloud;
using windowtest::XInput;

// The sync as the log of one run of the program tells it: the lines of the synchroniser's
// requests, runs and statuses (qz.network.document.sync at debug) and of the push socket
// (qz.network.notifications at debug).
class SyncLog
{
public:
    // Takes the whole lines that the output gained since the last call.
    void read(const std::string &output)
    {
        const size_t end = output.rfind('\n');
        if (end == std::string::npos || end + 1 <= m_read)
            return;
        std::string_view text(output.data() + m_read, end + 1 - m_read);
        m_read = end + 1;
        while (!text.empty()) {
            const size_t next = text.find('\n');
            take(text.substr(0, next));
            text.remove_prefix(next + 1);
        }
    }

    bool connected() const { return m_connected; }
    // A sync asked for or running, which has told no final status since.
    bool pending() const { return m_pending; }
    const std::string &lastStatus() const { return m_lastStatus; }
    const std::string &lastStatusLine() const { return m_lastStatusLine; }
    // Since the last line about sync; the longest time when there was none.
    qint64 quietMs() const
    {
        return m_activity.isValid() ? m_activity.elapsed() : std::numeric_limits<qint64>::max();
    }
    int runs() const { return m_runs; }

private:
    void take(std::string_view line)
    {
        static constexpr std::string_view status = "Got sync status: ";
        static constexpr std::string_view socket = "Notification socket state changed: ";
        if (const size_t at = line.find(status); at != std::string_view::npos) {
            std::string_view word = line.substr(at + status.size());
            word = word.substr(0, word.find(':'));
            if (word == "Syncing") {
                m_pending = true;
            } else {
                m_pending = false;
                m_lastStatus = std::string(word);
                m_lastStatusLine = std::string(line.substr(at));
            }
            m_activity.start();
        } else if (line.find("sync requested") != std::string_view::npos
                   || line.find("running execute") != std::string_view::npos) {
            m_pending = true;
            if (line.find("running execute") != std::string_view::npos)
                ++m_runs;
            m_activity.start();
        } else if (const size_t on = line.find(socket); on != std::string_view::npos) {
            const std::string_view state = line.substr(on + socket.size());
            m_connected = state.find("ConnectedState") != std::string_view::npos
                && state.find("UnconnectedState") == std::string_view::npos;
        } else if (line.find("Connected to notifications server") != std::string_view::npos) {
            m_connected = true;
        }
    }

    size_t m_read = 0;
    bool m_connected = false;
    bool m_pending = false;
    int m_runs = 0;
    std::string m_lastStatus;
    std::string m_lastStatusLine;
    QElapsedTimer m_activity;
};

class Home
{
public:
    Home(XInput &x, const QString &name, const QString &folder, QPoint place,
         const QString &logFolder)
        : m_x(x), m_name(name), m_folder(folder), m_place(place), m_logFolder(logFolder)
    { }
    ~Home() { end(); }

    const QString &name() const { return m_name; }
    // For every start from now on.
    void setEnvironment(const QString &name, const QString &value) { m_environment[name] = value; }
    QString root() const { return windowtest::libraryRoot(m_folder); }

    // The program started through tools/run, against the cloud (or alone while the cloud is
    // stopped), its window moved to its place; true once the window shows.
    bool start(const SharedCloud &cloud)
    {
        end();
        m_session = std::make_unique<RoadSession>(m_x, m_folder, cloud);
        m_session->setEnvironment(
            QStringLiteral("QT_LOGGING_RULES"),
            QStringLiteral("qz.peapp.info=true;qz.network.document.sync.debug=true;"
                           "qz.network.notifications.debug=true"));
        for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it)
            m_session->setEnvironment(it.key(), it.value());
        m_log = SyncLog();
        m_startedAlone = !cloud.running;
        ++m_starts;
        if (!m_session->start())
            return false;
        // With no window manager the window stays where it is put; the program's own picture
        // of where it is follows the move.
        m_x.move(m_session->window.id, m_place);
        m_session->window.position = m_place;
        return !windowtest::waitForSteady(m_session->window, 600, 30000).isNull();
    }

    // A notice at the bottom of the window, as the one of a clock far off the cloud's, stays
    // out of the look of the paired library.
    bool pair(int leftOut) { return m_session && m_session->pair(leftOut); }

    // SIGKILL to the program; true once it and its script have gone.
    bool kill()
    {
        if (!m_session)
            return false;
        const bool killed = m_session->killProgram();
        end();
        return killed;
    }

    // Whether the program still runs: it may also have ended by itself.
    bool isRunning()
    {
        if (m_session && !m_session->program().isRunning()) {
            m_endedByItself = true;
            end();
        }
        return m_session != nullptr;
    }
    bool endedByItself() const { return m_endedByItself; }
    void clearEndedByItself() { m_endedByItself = false; }
    bool startedAlone() const { return m_startedAlone; }

    RoadSession &session() { return *m_session; }
    SyncLog &log() { return m_log; }
    void pump()
    {
        if (m_session)
            m_log.read(m_session->output());
    }

    // Ends this run of the program, if it runs, with SIGTERM through its script; its log
    // goes into the log folder.
    void end()
    {
        if (!m_session)
            return;
        QFile file(QStringLiteral("%1/%2-%3.log").arg(m_logFolder, m_name).arg(m_starts));
        const std::string output = m_session->output();
        if (file.open(QIODevice::WriteOnly))
            file.write(output.data(), qint64(output.size()));
        m_session.reset();
    }

private:
    XInput &m_x;
    QString m_name;
    QString m_folder;
    QPoint m_place;
    QString m_logFolder;
    std::unique_ptr<RoadSession> m_session;
    QMap<QString, QString> m_environment;
    SyncLog m_log;
    bool m_startedAlone = false;
    bool m_endedByItself = false;
    int m_starts = 0;
};

} // namespace soak

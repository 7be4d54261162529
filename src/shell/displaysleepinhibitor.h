#pragma once

// Keeps the display awake through the desktop's screen-saver service on the session bus
// (org.freedesktop.ScreenSaver Inhibit and UnInhibit). There is no counting: the last request
// wins, whoever made it. The calls go out without blocking the GUI thread; a request that
// changes its mind while the service has not answered yet is carried out once it has.
// Without a session bus or a service it logs the failure and does nothing else.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class DisplaySleepInhibitor : public QObject
{
    Q_OBJECT

public:
    // On the session bus, connected to when first needed.
    DisplaySleepInhibitor();
    explicit DisplaySleepInhibitor(const QDBusConnection &connection);
    ~DisplaySleepInhibitor() override;

    void setInhibited(bool inhibit, const QString &why);
    // Whether the service holds an inhibition of ours.
    bool isInhibited() const { return m_cookie.has_value(); }

Q_SIGNALS:
    // After each answer of the service, and after each release.
    void stateChanged(bool inhibited);

private:
    bool connectBus();
    void apply();

    std::optional<QDBusConnection> m_connection;
    bool m_wanted = false;
    QString m_why;
    bool m_pending = false;
    std::optional<uint> m_cookie;
};

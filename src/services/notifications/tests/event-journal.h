/*
 * Records the signals of a Notifications object as text, so a test can compare names, arguments
 * and order in one go. The constructor connects the signals to small lambdas, which all append to
 * the entries through note. Only signals emitted during the journal's lifetime are recorded.
 */
#pragma once

// The event signals of a Notifications object, in the order they came, as "name(argument)".

#include "notifications/notifications.h"

#include <QJsonDocument>

#include <string>
#include <vector>

namespace notificationstest {

class EventJournal : public QObject
{
public:
    // The journal is the context object of each connection, so they end with it, and several
    // journals can follow one another on the same object.
    explicit EventJournal(Notifications &notifications)
    {
        // The returned lambda keeps the bare pointer, so the name must be a string literal or live
        // as long.
        const auto withId = [this](const char *name) {
            return [this, name](const QString &id) { note(name, id.toStdString()); };
        };
        const auto plain = [this](const char *name) { return [this, name] { note(name, ""); }; };
        connect(&notifications, &Notifications::resetPasscodeApproved, this,
                withId("resetPasscodeApproved"));
        connect(&notifications, &Notifications::resetPasscodeDenied, this,
                withId("resetPasscodeDenied"));
        connect(&notifications, &Notifications::resetPasscodeRequested, this,
                withId("resetPasscodeRequested"));
        connect(&notifications, &Notifications::integrationsUpdated, this,
                withId("integrationsUpdated"));
        connect(&notifications, &Notifications::updateNotificationReceived, this,
                plain("updateNotificationReceived"));
        connect(&notifications, &Notifications::searchIndexUpdated, this,
                plain("searchIndexUpdated"));
        // Notes only the event name out of the whole object, enough to tell the two room events
        // apart.
        connect(&notifications, &Notifications::roomNotification, this,
                [this](const QJsonObject &object) {
                    note("roomNotification",
                         object.value("message")
                             .toObject()
                             .value("attributes")
                             .toObject()
                             .value("event")
                             .toString()
                             .toStdString());
                });
    }

    // Grows in order of arrival and is never cleared here.
    std::vector<std::string> entries;

private:
    void note(const char *name, const std::string &argument)
    {
        entries.push_back(std::string(name) + '(' + argument + ')');
    }
};

} // namespace notificationstest

#pragma once

// Whether cloud requests may go out: the network availability of the machine. One provider
// exists per process; the request manager of the GUI thread follows it.

#include <QObject>

class LinkProvider : public QObject
{
    Q_OBJECT

public:
    enum Availability { Offline = 0, Connecting = 1, Online = 2 };
    Q_ENUM(Availability)

    using QObject::QObject;
    ~LinkProvider() override;

    virtual Availability availability() const = 0;
    virtual bool isMetered() const;

Q_SIGNALS:
    void unavailableChanged(bool unavailable);
    void availabilityChanged(LinkProvider::Availability availability);
    void meteredConnectionStatus(bool isMetered);
};

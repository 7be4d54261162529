#pragma once

// The transfer counts QML shows while a sync runs.

#include <QMetaType>
#include <QObject>
#include <QString>

namespace pefm::libs::syncinterface {

struct ProgressCounts
{
    Q_GADGET
    Q_PROPERTY(int transferred MEMBER transferred)
    Q_PROPERTY(int scheduled MEMBER scheduled)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(QString state MEMBER state)
    Q_PROPERTY(QString note MEMBER note)

public:
    // Documents whose transfers finished, and those scheduled.
    int transferred = 0;
    int scheduled = 0;
    double progress = 0.0;
    // Empty while no transfer phase runs.
    QString state;
    // What holds the run up, in a person's words (the cloud has no room, and when it is
    // asked again); empty while nothing does.
    QString note;

    friend bool operator==(const ProgressCounts &, const ProgressCounts &) = default;
};

} // namespace pefm::libs::syncinterface

Q_DECLARE_METATYPE(pefm::libs::syncinterface::ProgressCounts)

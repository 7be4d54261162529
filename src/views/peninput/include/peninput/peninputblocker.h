#pragma once

// An invisible item that keeps the pen off the area it covers: it registers with the
// surface manager, which takes its area out of the published input region.

#include <QQuickItem>

class PenInputSurfaceManager;
Q_MOC_INCLUDE("peninput/peninputsurface.h")

namespace pefm::libs::peninput {

class PenInputBlocker : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(PenInputSurfaceManager *manager READ manager WRITE setManager NOTIFY managerChanged)

public:
    explicit PenInputBlocker(QQuickItem *parent = nullptr);

    PenInputSurfaceManager *manager() const { return m_manager; }
    // Registers with every new manager; never unregisters.
    void setManager(PenInputSurfaceManager *manager);

Q_SIGNALS:
    void managerChanged();

private:
    PenInputSurfaceManager *m_manager = nullptr;
};

} // namespace pefm::libs::peninput

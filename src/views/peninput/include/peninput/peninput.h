#pragma once

// What QML sees of the pen input: the pen state, the sample rate and the surface manager. It
// owns the digitizer, the pen thread, the surface manager and the sample filter; the owning
// native code makes the parts and hands them over with install().

#include <QObject>

#include <memory>

class Digitizer;
class PenInputFilter;
class PenInputSurfaceManager;
Q_MOC_INCLUDE("peninput/peninputsurface.h")
class PenInputThread;

class PenInput : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PenInputSurfaceManager *surfaceManager READ surfaceManager CONSTANT)
    Q_PROPERTY(double sampleRate READ sampleRate CONSTANT)

public:
    explicit PenInput(QObject *parent = nullptr);
    ~PenInput() override;

    // Takes the parts over and wires them: the digitizer feeds the thread and this object's
    // signals, the manager's handler lists the thread's routing, the filter smooths the
    // thread's samples.
    void install(std::unique_ptr<Digitizer> digitizer, std::unique_ptr<PenInputThread> thread,
                 std::unique_ptr<PenInputSurfaceManager> surfaceManager,
                 std::unique_ptr<PenInputFilter> filter);

    PenInputSurfaceManager *surfaceManager() const { return m_surfaceManager.get(); }
    double sampleRate() const;
    bool penClose() const;

public Q_SLOTS:
    // Has no effect here.
    void setFilterEvents(bool enabled);

Q_SIGNALS:
    void penDownChanged(bool down);
    void penCloseChanged(bool close);
    void updateInRange(bool inRange);

private:
    // Destroyed in reverse: filter, manager, thread (which joins), digitizer.
    std::unique_ptr<Digitizer> m_digitizer;
    std::unique_ptr<PenInputThread> m_thread;
    std::unique_ptr<PenInputSurfaceManager> m_surfaceManager;
    std::unique_ptr<PenInputFilter> m_filter;
};

// Registers the module "pefm.libs.peninput" 1.0; Qt calls it when a document first imports
// the module.
void qml_register_types_pefm_libs_peninput();

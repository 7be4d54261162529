/*
 * Joins the separately made pen parts into one object and registers the QML module for them.
 * install() stores the parts first and then connects them, passing plain pointers to the thread
 * while this object keeps ownership. Digitizer signals are passed on as this object's own, and
 * each part may be null.
 */
#include "peninput/peninput.h"

#include "peninput/digitizer.h"
#include "peninput/peninputblocker.h"
#include "peninput/peninputfilter.h"
#include "peninput/peninputsurface.h"
#include "peninput/peninputthread.h"

#include <QQmlEngine>
#include <QtQml/qqmlmoduleregistration.h>

PenInput::PenInput(QObject *parent) : QObject(parent) { }

PenInput::~PenInput()
{
    m_filter.reset();
    m_surfaceManager.reset();
    // The thread goes before the digitizer because it holds a plain pointer to it and may still be
    // taking samples until it has joined.
    m_thread.reset();
    m_digitizer.reset();
}

void PenInput::install(std::unique_ptr<Digitizer> digitizer, std::unique_ptr<PenInputThread> thread,
                       std::unique_ptr<PenInputSurfaceManager> surfaceManager,
                       std::unique_ptr<PenInputFilter> filter)
{
    m_digitizer = std::move(digitizer);
    m_thread = std::move(thread);
    m_surfaceManager = std::move(surfaceManager);
    m_filter = std::move(filter);
    if (m_digitizer) {
        connect(m_digitizer.get(), &Digitizer::penDownChanged, this, &PenInput::penDownChanged);
        connect(m_digitizer.get(), &Digitizer::penCloseChanged, this, &PenInput::penCloseChanged);
        connect(m_digitizer.get(), &Digitizer::updateInRange, this, &PenInput::updateInRange);
    }
    if (m_thread) {
        if (m_digitizer)
            m_thread->setDigitizer(m_digitizer.get());
        // Set after m_filter was filled above; a null filter is passed on as null.
        m_thread->setFilter(m_filter.get());
        if (m_surfaceManager)
            connect(m_surfaceManager.get(), &PenInputSurfaceManager::activeInputsChanged,
                    m_thread.get(), &PenInputThread::updateInputs, Qt::QueuedConnection);
    }
}

double PenInput::sampleRate() const
{
    // Without a digitizer the rate reads as 0, so a caller must not divide by it unchecked.
    return m_digitizer ? m_digitizer->sampleRate() : 0.0;
}

bool PenInput::penClose() const
{
    return m_digitizer && m_digitizer->penClose();
}

void PenInput::setFilterEvents(bool) { }

void qml_register_types_pefm_libs_peninput()
{
    static constexpr const char *uri = "pefm.libs.peninput";
    // Documents can name the type, for instance for a property, but creating one in QML fails with
    // this message.
    qmlRegisterUncreatableType<PenInput>(
        uri, 1, 0, "PenInput", QStringLiteral("PenInput is created by the owning native code"));
    qmlRegisterType<pefm::libs::peninput::PenInputBlocker>(uri, 1, 0, "PenInputBlocker");
    qmlRegisterAnonymousType<QQuickItem>(uri, 1);
    qmlRegisterModule(uri, 1, 0);
}

namespace {

// Qt calls the registration when a document first imports the module.
const QQmlModuleRegistration s_penInputRegistration("pefm.libs.peninput",
                                                    qml_register_types_pefm_libs_peninput);

} // namespace

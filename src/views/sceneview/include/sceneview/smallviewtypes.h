#pragma once

// Small QML-facing types beside the page view: a signal that fires once the document worker
// has run everything queued before it, the flag that disables the editor's global gestures,
// and the text column width of a preferred text layout.

#include "scene/text/scenetextitem.h"
#include "worker/documentworker.h"

#include <QObject>
#include <QPointer>

class DeferredAction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DocumentWorker *worker READ worker WRITE setWorker NOTIFY workerChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)

public:
    using QObject::QObject;

    DocumentWorker *worker() const { return m_worker; }
    void setWorker(DocumentWorker *worker);
    bool pending() const { return m_pendingJob != 0; }

    // Only the job of the last trigger leads to triggered.
    Q_INVOKABLE void trigger();
    // The posted job still runs; its completion is ignored.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void workerChanged();
    void pendingChanged();
    void triggered();

private:
    void onJobCompleted(qulonglong id);

    QPointer<DocumentWorker> m_worker;
    quint64 m_pendingJob = 0;
};

namespace pefm::libs::sceneview {

class DocumentState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool globalGesturesDisabled READ globalGesturesDisabled WRITE
                   setGlobalGesturesDisabled NOTIFY globalGesturesDisabledChanged)

public:
    using QObject::QObject;
    bool globalGesturesDisabled() const { return m_globalGesturesDisabled; }
    void setGlobalGesturesDisabled(bool disabled)
    {
        if (disabled == m_globalGesturesDisabled)
            return;
        m_globalGesturesDisabled = disabled;
        Q_EMIT globalGesturesDisabledChanged();
    }

Q_SIGNALS:
    void globalGesturesDisabledChanged();

private:
    bool m_globalGesturesDisabled = false;
};

} // namespace pefm::libs::sceneview

class TextColumn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SceneTextItem::PreferredLayout preferredLayout READ preferredLayout CONSTANT)

public:
    explicit TextColumn(SceneTextItem::PreferredLayout preferredLayout, QObject *parent = nullptr)
        : QObject(parent), m_preferredLayout(preferredLayout)
    { }

    SceneTextItem::PreferredLayout preferredLayout() const { return m_preferredLayout; }
    Q_INVOKABLE double resolvedWidth(double width) const
    {
        return resolvedWidth(width, m_preferredLayout);
    }
    // A positive width as it is, otherwise the column width of the layout.
    static double resolvedWidth(double width, SceneTextItem::PreferredLayout preferredLayout);

private:
    const SceneTextItem::PreferredLayout m_preferredLayout;
};

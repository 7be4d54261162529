#pragma once

// The page text's width and preferred layout as the editor knows them, and the automatic
// reflow that follows the view's width. A change the controller asks for stays running
// until the worker has run its last job; a change it did not ask for still shows one
// true-then-false pulse of running(), so that the view takes its tiles through a
// transaction. QML reaches it as SceneController::rootTextLayout.

#include "scene/text/scenetextitem.h"

#include <QObject>

#include <optional>

class ScenePoster;

class RootTextLayout : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double textWidth READ textWidth WRITE setTextWidth NOTIFY textWidthChanged)
    Q_PROPERTY(SceneTextItem::PreferredLayout preferredLayout READ preferredLayout WRITE
                   setPreferredLayout NOTIFY preferredLayoutChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    using Layout = SceneTextItem::PreferredLayout;

    explicit RootTextLayout(const ScenePoster &poster);

    double textWidth() const { return m_textWidth; }
    Layout preferredLayout() const { return m_preferredLayout; }
    bool running() const { return m_pendingJob != 0 || m_pulse; }

    // The layout that suits the view's width, set by the scene view.
    Layout viewPreferredLayout() const { return m_viewPreferredLayout; }
    void setViewPreferredLayout(Layout layout) { m_viewPreferredLayout = layout; }

    // The width is shown at once, before the scene confirms it.
    void setTextWidth(double width);
    void setPreferredLayout(Layout layout);
    void enableAutoReflow();
    void disableAutoReflow();
    // An Auto layout becomes automatic reflow when the setting asks for it, else the view's
    // layout.
    void autoReflowCheck(Layout layout);
    // The worker has completed every job up to lastCompletedJob.
    void jobCompleted(quint64 lastCompletedJob);

    // Mirror rules, on the GUI thread: each stores and notifies only a changed value.
    void mirrorTextWidth(double width);
    void mirrorPreferredLayout(Layout layout);

Q_SIGNALS:
    void textWidthChanged();
    void preferredLayoutChanged();
    void runningChanged();

private:
    // A change whose last job is job runs until the worker has completed it.
    void track(quint64 job, bool wasRunning);

    const ScenePoster &m_poster;
    double m_textWidth = 0;
    Layout m_preferredLayout = Layout::Medium;
    bool m_pulse = false;
    quint64 m_pendingJob = 0;
    Layout m_viewPreferredLayout = Layout::Auto;
    std::optional<double> m_savedTextWidth;
};

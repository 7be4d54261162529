/*
 * Posts changes of the page text's width and layout to the worker and remembers the newest job, so
 * that it can signal when layout work starts and ends. jobCompleted ends that wait, and the mirror
 * methods take over the values the scene reports. The width is also set ahead of the scene, but
 * the preferred layout changes only through mirrorPreferredLayout.
 */
#include "roottextlayout.h"

#include "sceneposter.h"
#include "textlayoutactions.h"

#include <QSettings>

namespace {

bool sameTextWidth(double a, double b)
{
    // A NaN counts as different, even from itself.
    return a == b;
}

bool autoReflowSetting()
{
    return QSettings().value(QStringLiteral("Experimental/autoReflowTextColumns"), false).toBool();
}

} // namespace

RootTextLayout::RootTextLayout(const ScenePoster &poster) : m_poster(poster) { }

void RootTextLayout::track(quint64 job, bool wasRunning)
{
    // A job number of 0 leaves the job already waited for in place.
    if (job != 0)
        m_pendingJob = job;
    if (!wasRunning && running())
        Q_EMIT runningChanged();
}

void RootTextLayout::setTextWidth(double width)
{
    const bool wasRunning = running();
    const quint64 job
        = m_poster.postAction(std::make_shared<SceneSetRootDocumentTextWidthAction>(width));
    if (job != 0)
        m_pendingJob = job;
    // Shown at once, before the scene confirms it.
    if (width != m_textWidth) {
        // Stored already here, so a later mirrorTextWidth with the same width returns early and
        // signals nothing.
        m_textWidth = width;
        Q_EMIT textWidthChanged();
    }
    if (!wasRunning && running())
        Q_EMIT runningChanged();
}

void RootTextLayout::setPreferredLayout(Layout layout)
{
    // Compares with the layout last reported by the scene, so repeating a request before that
    // report posts it again.
    if (layout == m_preferredLayout)
        return;
    // Medium with 936 also serves as the fallback for a layout not matched below.
    Layout resolved = Layout::Medium;
    double width = 936;
    if (layout == Layout::Narrow) {
        resolved = Layout::Narrow;
        width = 740;
    } else if (layout == Layout::Wide) {
        resolved = Layout::Wide;
        width = 1152;
    } else if (layout == Layout::Auto) {
        resolved = Layout::Auto;
        width = defaultTextWidthForLayout(m_viewPreferredLayout);
    }
    const bool wasRunning = running();
    quint64 job = m_poster.postAction(
        std::make_shared<SceneSetRootDocumentTextPreferredLayoutAction>(resolved, width));
    // A fixed layout also sets its width by a second action, and the later job is the one waited
    // for. Auto passes its width only with the layout.
    if (resolved != Layout::Auto && job != 0)
        job = m_poster.postAction(std::make_shared<SceneSetRootDocumentTextWidthAction>(width));
    track(job, wasRunning);
}

void RootTextLayout::enableAutoReflow()
{
    const double width = m_viewPreferredLayout == Layout::Narrow ? 740
        : m_viewPreferredLayout == Layout::Wide                  ? 1152
                                                                 : 936;
    // Kept before the switch to Auto, so that disableAutoReflow can hand it back.
    m_savedTextWidth = m_textWidth;
    const bool wasRunning = running();
    track(m_poster.postAction(
              std::make_shared<SceneSetRootDocumentTextPreferredLayoutAction>(Layout::Auto, width)),
          wasRunning);
}

void RootTextLayout::disableAutoReflow()
{
    const bool wasRunning = running();
    const quint64 job = m_poster.postAction(
        std::make_shared<SceneSetRootDocumentTextPreferredLayoutAction>(m_savedTextWidth));
    // Cleared only after the action above has taken the value.
    m_savedTextWidth.reset();
    track(job, wasRunning);
}

void RootTextLayout::autoReflowCheck(Layout layout)
{
    if (layout != Layout::Auto)
        return;
    if (autoReflowSetting())
        enableAutoReflow();
    else
        setPreferredLayout(m_viewPreferredLayout);
}

void RootTextLayout::jobCompleted(quint64 lastCompletedJob)
{
    // Job numbers are compared by order: with job 7 pending, a completed 6 changes nothing, while
    // 7 or 8 ends the wait.
    if (m_pendingJob != 0 && lastCompletedJob >= m_pendingJob) {
        m_pendingJob = 0;
        Q_EMIT runningChanged();
    }
}

void RootTextLayout::mirrorTextWidth(double width)
{
    // A NaN width never equals the stored one, so it is signalled at every report.
    if (sameTextWidth(width, m_textWidth))
        return;
    m_textWidth = width;
    // A width that changes with no job pending still gives listeners a start and an end. The flag
    // keeps a handler that reports another width from starting a second pulse inside this one.
    if (m_pendingJob == 0 && !m_pulse) {
        m_pulse = true;
        Q_EMIT runningChanged();
        m_pulse = false;
        Q_EMIT runningChanged();
    }
    Q_EMIT textWidthChanged();
}

void RootTextLayout::mirrorPreferredLayout(Layout layout)
{
    if (layout == m_preferredLayout)
        return;
    m_preferredLayout = layout;
    Q_EMIT preferredLayoutChanged();
}

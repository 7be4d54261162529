#pragma once

// Summarises the scene's item selection for the menus: whether there is one, whether it
// holds a stroke or an image, and how many items it has. Created and used on the document
// worker thread; its answer crosses to the GUI thread as the queued ready signal.

#include <QObject>

class Scene;

class SelectionAnalyzer : public QObject
{
    Q_OBJECT

public:
    SelectionAnalyzer() = default;

    // Set by a job of the worker's queue, never while a job of another scene runs.
    void setScene(Scene *scene) { m_scene = scene; }
    Scene *scene() const { return m_scene; }

    void analyze(bool hasItems);

Q_SIGNALS:
    void ready(bool hasItems, bool containsStroke, bool containsImage, int itemCount);

private:
    Scene *m_scene = nullptr;
};

#pragma once

// Paints a scene's page template (its background). The scene creates it and has it follow
// the paper size; parsing and painting templates arrive with the page templates, and until
// then a page has no template to paint.

#include <QObject>

class Scene;
class SceneRenderContext;

class SceneTemplateRenderer : public QObject
{
    Q_OBJECT

public:
    explicit SceneTemplateRenderer(Scene *scene) : m_scene(scene) { }

    Scene *scene() const { return m_scene; }
    void paintBackground(SceneRenderContext &) { }

public Q_SLOTS:
    // Reloads the template when its name or the paper size changed.
    void updateTemplate() { }

private:
    Scene *m_scene;
};

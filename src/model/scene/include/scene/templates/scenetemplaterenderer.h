#pragma once

// Paints a scene's page template behind its content. The template reaches it as a JSON
// template (parsed once into a tree that the template cache shares between pages), one of
// the line patterns drawn by code, an SVG or a raster image, tried in that order.
//
// The scene owns the renderer. Its state changes only on the scene's worker thread
// (setTemplate, and updateTemplate after a change of the paper size); painting only reads
// it, from the worker (export) or from several tile threads at once while the worker waits.

#include "scene/render/scenerendercontext.h"
#include "scene/templates/pagetemplate.h"
#include "scene/templates/scenetemplateinfo.h"

#include <QImage>
#include <QObject>
#include <QRectF>

#include <memory>
#include <mutex>
#include <optional>

class QPainter;
class QSvgRenderer;
class Scene;

class SceneTemplateRenderer : public QObject
{
    Q_OBJECT

public:
    enum Type {
        None = 0,
        P_Hexagon_large = 1,
        P_Hexagon_medium = 2,
        P_Hexagon_small = 3,
        P_Calligraphy_large = 4,
        P_Calligraphy_medium = 5,
        LS_Calligraphy_large = 6,
        LS_Calligraphy_medium = 7,
        P_SvgNonContinuous = 8,
        LS_SvgNonContinuous = 9,
        P_PngNonContinuous = 10,
        LS_PngNonContinuous = 11,
        CustomTemplate = 12,
    };
    Q_ENUM(Type)

    // How a type is drawn: its kind (0 nothing, 2 SVG, 3 raster image, 4 hexagons, 5
    // calligraphy lines, 6 template file) and the four numbers of the line patterns.
    struct PatternGeometry
    {
        int kind = 0;
        double a = 0;
        double b = 0;
        double c = 0;
        double d = 0;
    };

    explicit SceneTemplateRenderer(Scene *scene);
    ~SceneTemplateRenderer() override;

    Scene *scene() const { return m_scene; }
    Type type() const { return m_type; }
    const SceneTemplateInfo &info() const { return m_info; }
    const std::shared_ptr<const scene::templates::Root> &parsedTemplate() const { return m_root; }

    // Nothing: the page has no template. An empty info keeps the current one.
    void setTemplate(const std::optional<SceneTemplateInfo> &info);
    void loadTemplate(const SceneTemplateInfo &info);
    static Type typeForName(const SceneTemplateInfo &info);
    static PatternGeometry geometryFor(Type type);

    void paintBackground(SceneRenderContext &context) const;
    // area in scene coordinates.
    void paintTemplate(QPainter *painter, const QRectF &area, SceneRenderContext::ColorTheme theme,
                       bool dotted) const;
    void paintHexagons(QPainter *painter, const QRectF &area) const;
    void paintCalligraphy(QPainter *painter, const QRectF &area) const;

public Q_SLOTS:
    // Makes the current info drawable for the current paper size.
    void updateTemplate();

private:
    void setType(Type type);

    Type m_type = None;
    PatternGeometry m_geometry;
    std::unique_ptr<QSvgRenderer> m_svg;
    // The SVG renderer keeps state while it renders; tile threads take turns.
    mutable std::mutex m_svgMutex;
    QImage m_image;
    Scene *m_scene;
    SceneTemplateInfo m_info;
    std::shared_ptr<const scene::templates::Root> m_root;
};

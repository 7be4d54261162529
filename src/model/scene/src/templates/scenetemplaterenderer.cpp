/*
 * Picks the way a page template is drawn and paints it as the page background. setTemplate()
 * stores the description and updateTemplate() turns it into a parsed tree, a built-in line
 * pattern, an SVG or an image, in that order of preference. Painting then depends on m_type and on
 * the kind in m_geometry, which setType() changes together. The scene's x = 0 lies in the middle
 * of the page, so pictures and trees are shifted to centre them there.
 */
#include "templates/templates-log.h"

#include "scene/model/scene.h"
#include "scene/templates/scenetemplaterenderer.h"

#include "shared/log.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <mutex>

// m_svg always points to a renderer, if only an empty one, so isValid() can be asked without a
// null test.
SceneTemplateRenderer::SceneTemplateRenderer(Scene *scene)
    : m_svg(std::make_unique<QSvgRenderer>()), m_scene(scene)
{ }

SceneTemplateRenderer::~SceneTemplateRenderer() = default;

void SceneTemplateRenderer::setType(Type type)
{
    m_type = type;
    m_geometry = geometryFor(type);
}

void SceneTemplateRenderer::setTemplate(const std::optional<SceneTemplateInfo> &info)
{
    if (!info) {
        // None alone stops paintTemplate(). Clearing m_info matters too: otherwise setting the
        // same template again would look unchanged and be ignored.
        m_type = None;
        m_info = SceneTemplateInfo();
        return;
    }
    if (*info == m_info || info->isEmpty())
        return;
    m_info = *info;
    // updateTemplate() may return before it loads, and the old tree must not be painted for the
    // new description.
    m_root.reset();
    updateTemplate();
}

void SceneTemplateRenderer::updateTemplate()
{
    // setTemplate() has already stored m_info, so a call made once the paper size is known loads
    // the template then.
    if (m_info.isEmpty() || !m_scene || m_scene->explicitPaperSize().isEmpty())
        return;
    loadTemplate(m_info);
    if (m_root) {
        if (m_type != CustomTemplate)
            setType(CustomTemplate);
        return;
    }
    const Type type = typeForName(m_info);
    if (type != m_type)
        setType(type);
    // Whatever the previous template drew goes: an SVG left loaded would hide the new
    // image, and a name that names nothing draws nothing.
    if (!m_info.svgPath.isEmpty())
        m_svg->load(m_info.svgPath);
    else
        m_svg = std::make_unique<QSvgRenderer>();
    m_image = m_svg->isValid() || m_info.imagePath.isEmpty() ? QImage() : QImage(m_info.imagePath);
    if (m_type == None)
        LOG_INFO(lcSceneTemplateRenderer, "no drawable template for {:?}, the page shows none",
                 m_info.name);
}

void SceneTemplateRenderer::loadTemplate(const SceneTemplateInfo &info)
{
    QElapsedTimer timer;
    timer.start();
    QSizeF size = m_scene->explicitPaperSize();
    if (info.landscape == 1)
        size.transpose();
    // The landscape paper rectangle for portrait templates too.
    const scene::templates::PageMetrics metrics {size, m_scene->paperNoteBounds(), 226.0};
    m_root = scene::templates::TemplateCache::instance().root(info, metrics);
    LOG_DEBUG(lcSceneTemplateRenderer, "Loading template {} took {} ms.", info.name,
              timer.elapsed());
}

SceneTemplateRenderer::Type SceneTemplateRenderer::typeForName(const SceneTemplateInfo &info)
{
    static const std::pair<const char16_t *, Type> patterns[] = {
        {u"P Hexagon large", P_Hexagon_large},
        {u"P Hexagon medium", P_Hexagon_medium},
        {u"P Hexagon small", P_Hexagon_small},
        {u"P Calligraphy large", P_Calligraphy_large},
        {u"P Calligraphy medium", P_Calligraphy_medium},
        {u"LS Calligraphy large", LS_Calligraphy_large},
        {u"LS Calligraphy medium", LS_Calligraphy_medium},
    };
    // A built-in name wins over any file path the description carries. The comparison is exact, so
    // case and spaces count.
    for (const auto &[name, type] : patterns) {
        if (info.name == QStringView(name))
            return type;
    }
    if (!info.svgPath.isEmpty())
        return info.landscape != 0 ? LS_SvgNonContinuous : P_SvgNonContinuous;
    if (!info.imagePath.isEmpty())
        return info.landscape != 0 ? LS_PngNonContinuous : P_PngNonContinuous;
    return None;
}

void SceneTemplateRenderer::paintBackground(SceneRenderContext &context) const
{
    QPainter *painter = context.painter();
    if (!painter)
        return;
    painter->save();
    const bool dotted = context.templateQuality;
    const int kind = m_geometry.kind;
    // Smoothing would spread the one-pixel dots of the pen that paintTemplate() may set for these
    // kinds over neighbouring pixels.
    if (dotted && (kind == 4 || kind == 5 || kind == 6)) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    } else {
        painter->setRenderHint(QPainter::Antialiasing, true);
    }
    paintTemplate(painter, context.sceneRect, context.colorTheme, dotted);
    painter->restore();
}

void SceneTemplateRenderer::paintTemplate(QPainter *painter, const QRectF &area,
                                          SceneRenderContext::ColorTheme theme, bool dotted) const
{
    if (m_type == None || !painter)
        return;
    // Each case leaves the switch by break and never by return, so the restore at the end matches
    // this save.
    painter->save();
    const int kind = m_geometry.kind;
    const bool light = theme == SceneRenderContext::LightTheme;
    if (light) {
        painter->setPen(QPen(Qt::lightGray, 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    } else if (dotted && (kind == 4 || kind == 5 || kind == 6)) {
        // Width 0 means one device pixel at any zoom, drawn as one pixel on and two off.
        QPen pen(Qt::black, 0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
        pen.setDashPattern({1, 2});
        painter->setPen(pen);
    } else {
        painter->setPen(QPen(Qt::black, 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    }

    const QRectF portrait = m_scene->paperPortraitBounds();
    switch (kind) {
    case 3: {
        const double extent = m_type == LS_PngNonContinuous ? portrait.width() : portrait.height();
        if (area.top() > extent || m_image.isNull())
            break;
        painter->save();
        if (m_type == LS_PngNonContinuous) {
            painter->rotate(90);
            // After the turn, the picture's x runs down the page and its y runs to the left. With
            // a paper width of 1872, pixel (100, 0) lands at scene (936, 100).
            painter->translate(0, -m_scene->paperNoteBounds().width() / 2);
            painter->drawImage(QPointF(0, 0), m_image);
        } else {
            painter->drawImage(QPointF(-(m_image.width() / 2), 0), m_image);
        }
        painter->restore();
        break;
    }
    case 4:
        paintHexagons(painter, area);
        break;
    case 5:
        paintCalligraphy(painter, area);
        break;
    case 6: {
        if (!m_root) {
            LOG_WARNING(lcSceneTemplateRenderer, "Root item is empty.");
            break;
        }
        const double w = m_root->templateSize.width();
        scene::templates::PaintContext context;
        context.painter = painter;
        // The painter moves left by w / 2 and the visible area right by as much, so both use the
        // tree's coordinates, where x starts at 0: for w = 1404 an area from -702 starts at 0.
        context.visibleRect = area.translated(w / 2, 0);
        context.dotted = !light && dotted;
        context.faint = light;
        painter->translate(-w / 2, 0);
        m_root->paint(context);
        break;
    }
    case 2: {
        const double extent = m_type == LS_SvgNonContinuous ? portrait.width() : portrait.height();
        if (area.top() > extent || !m_svg->isValid())
            break;
        // This method is const, yet render() works on the shared m_svg, so paints from several
        // threads take turns.
        const std::lock_guard lock(m_svgMutex);
        painter->save();
        const QRectF box = m_svg->viewBoxF();
        if (m_type == LS_SvgNonContinuous) {
            painter->rotate(90);
            painter->translate(0, -std::trunc(box.height() / 2));
            m_svg->render(painter, QRectF(0, 0, box.width(), box.height()));
        } else {
            m_svg->render(painter,
                          QRectF(std::trunc(box.width() * -0.5), 0, box.width(), box.height()));
        }
        painter->restore();
        break;
    }
    default:
        break;
    }
    painter->restore();
}

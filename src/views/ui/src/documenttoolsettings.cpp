/*
 * Holds the settings of four pens and carries them between their users and the current document.
 * The primary, eraser and selection pens share one map of per-tool settings, while the secondary
 * pen has its own. On a change of document, the pens' state is written to the outgoing one as text
 * metadata, then both maps are filled from the incoming one before tools are picked, since a pen
 * takes its values from its map when its tool is set. A second route exchanges the pens' current
 * state as a variant map, with enumeration values as numbers instead of names.
 */
#include "ui/documenttoolsettings.h"

#include "toolsettings-log.h"
#include "ui/toolsettingsdocument.h"

#include "shared/log.h"

#include <QMetaEnum>

namespace {

// The names setActiveTool() accepts and setDocument() recognises in LastActiveTool. activePen()
// treats a name it has no branch for as the primary pen, so a new name here needs a branch there.
const QStringList &toolNames()
{
    static const QStringList names = {QStringLiteral("primary"), QStringLiteral("secondary"),
                                      QStringLiteral("eraser"), QStringLiteral("selection")};
    return names;
}

template<typename E>
QString toolSettingsKeyName(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

// A text that names no value warns and gives the enumeration's first value.
template<typename E>
E toolSettingsFromName(const QString &text)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    bool ok = false;
    const int value = meta.keyToValue(text.toLatin1().constData(), &ok);
    // keyToValue() returns -1 on failure, a value an enumeration could also hold, so only ok tells
    // the two apart.
    if (!ok) {
        LOG_WARNING(lcToolSettings, "Invalid enum value {} for {}", text, meta.enumName());
        return E(meta.value(0));
    }
    return E(value);
}

} // namespace

DocumentToolSettings::DocumentToolSettings(QObject *parent) : QObject(parent)
{
    connect(&m_primaryPen, &PenSetting::propertyChanged, this,
            &DocumentToolSettings::primaryPenChanged);
    connect(&m_secondaryPen, &PenSetting::propertyChanged, this,
            &DocumentToolSettings::secondaryPenChanged);
    connect(&m_eraserPen, &PenSetting::propertyChanged, this,
            &DocumentToolSettings::eraserPenChanged);
    connect(&m_selectionPen, &PenSetting::propertyChanged, this,
            &DocumentToolSettings::selectionPenChanged);
    // Each pen gets its map before its tool: setTool() copies thickness and colour out of the map,
    // and the highlighter needs one to have its entry corrected.
    m_primaryPen.setConfigs(&m_primaryConfigs);
    m_primaryPen.setTool(Line::Pencilv2);
    m_eraserPen.setConfigs(&m_primaryConfigs);
    m_eraserPen.setTool(Line::Eraser);
    m_selectionPen.setConfigs(&m_primaryConfigs);
    m_selectionPen.setTool(Line::SelectionTool);
    m_secondaryPen.setConfigs(&m_secondaryConfigs);
    m_secondaryPen.setTool(Line::Highlighterv2);
}

DocumentToolSettings::~DocumentToolSettings() = default;

// An unknown name gives an error and leaves the active tool as it was; the name already active
// succeeds without signals. The new name is stored before the signals, so a slot that calls
// activePen() gets the new pen.
pestd::expected<void, QString> DocumentToolSettings::setActiveTool(const QString &name)
{
    if (name == m_activeTool)
        return {};
    if (!toolNames().contains(name))
        return pestd::make_unexpected(QStringLiteral("Invalid tool name"));
    m_activeTool = name;
    Q_EMIT activeToolChanged();
    Q_EMIT activePenChanged();
    return {};
}

PenSetting *DocumentToolSettings::activePen()
{
    if (m_activeTool == QLatin1String("secondary"))
        return &m_secondaryPen;
    if (m_activeTool == QLatin1String("eraser"))
        return &m_eraserPen;
    if (m_activeTool == QLatin1String("selection"))
        return &m_selectionPen;
    return &m_primaryPen;
}

bool DocumentToolSettings::isWritingTool(Line::Tool tool)
{
    return Line::isDrawingTool(tool);
}

QString DocumentToolSettings::metadata(const QString &key) const
{
    return m_document ? m_document->extraMetadata(key) : QString();
}

void DocumentToolSettings::setDocument(ToolSettingsDocument *document)
{
    if (document == m_document)
        return;
    Q_EMIT documentAboutToChange();
    if (m_document) {
        // Cutting the connections first keeps signals the old document sends during the store from
        // reaching this object. The store writes through m_document, so it must come before the
        // pointer is replaced.
        disconnect(m_document, nullptr, this, nullptr);
        storeExtraProperties();
    }
    m_document = document;
    if (!m_document) {
        Q_EMIT documentChanged();
        return;
    }
    // The maps are filled before the tools are set below, as setTool() reads the chosen tool's
    // entry; in the other order a pen would show the values from before.
    loadConfigs(m_primaryConfigs, QStringLiteral("Last"));
    loadConfigs(m_secondaryConfigs, QStringLiteral("Secondary"));
    // The flag works for one document: it makes the selection tool active, skips the stored
    // LastPen so that the primary pen's tool stays, and is then cleared.
    if (m_forceMoveTool) {
        (void)setActiveTool(QStringLiteral("selection"));
        m_selectionPen.setTool(Line::SelectionTool);
        m_forceMoveTool = false;
    } else if (const QString lastPen = metadata(QStringLiteral("LastPen")); !lastPen.isEmpty()) {
        const auto tool = toolSettingsFromName<Line::Tool>(lastPen);
        if (Line::isDrawingTool(tool))
            m_primaryPen.setTool(tool);
        else
            LOG_WARNING(lcToolSettings, "Primary tool must be a writing tool: {}", lastPen);
    }
    if (const QString secondary = metadata(QStringLiteral("SecondaryPen")); !secondary.isEmpty()) {
        const auto tool = toolSettingsFromName<Line::Tool>(secondary);
        if (Line::isDrawingTool(tool))
            m_secondaryPen.setTool(tool);
        else
            LOG_WARNING(lcToolSettings, "Secondary tool must be a writing tool: {}", secondary);
    }
    // A stored tool that is not an eraser is replaced by Line::Eraser, whereas the two drawing
    // pens above keep their present tool in such a case.
    if (const QString eraser = metadata(QStringLiteral("LastEraserTool")); !eraser.isEmpty()) {
        const auto tool = toolSettingsFromName<Line::Tool>(eraser);
        m_eraserPen.setTool(Line::isEraserTool(tool) ? tool : Line::Eraser);
    }
    // Only remembered here, without switching the active tool; an unknown name becomes an empty
    // string.
    const QString lastActive = metadata(QStringLiteral("LastActiveTool"));
    m_lastActiveTool = toolNames().contains(lastActive) ? lastActive : QString();
    Q_EMIT primaryPenChanged();
    Q_EMIT secondaryPenChanged();
    Q_EMIT eraserPenChanged();
    Q_EMIT selectionPenChanged();
    Q_EMIT documentChanged();
}

// Keys are built from prefix, tool name and field: the prefix Last and a tool named Pencilv2 give
// LastPencilv2Size. A tool with none of its three keys stored keeps the entry it had, since the
// map is not cleared.
void DocumentToolSettings::loadConfigs(ToolConfigs &configs, const QString &prefix)
{
    for (int value = 0; value < int(Line::Undefined); ++value) {
        const auto tool = Line::Tool(value);
        const QString base = prefix + toolSettingsKeyName(tool);
        const QString size = metadata(base + QStringLiteral("Size"));
        const QString color = metadata(base + QStringLiteral("Color"));
        const QString code = metadata(base + QStringLiteral("ColorCode"));
        if (size.isEmpty() && color.isEmpty() && code.isEmpty())
            continue;
        ToolConfig &config = configs[tool];
        bool ok = false;
        // Each field falls back by itself. With only Size stored, as 3.5, the entry becomes 3.5,
        // Line::Black and 0xff000000; an unreadable size gives 2.0.
        const double thickness = size.toDouble(&ok);
        config.thickness = ok ? thickness : 2.0;
        config.color = color.isEmpty() ? Line::Black : toolSettingsFromName<Line::Color>(color);
        const uint colorCode = code.toUInt(&ok);
        config.colorCode = ok ? colorCode : 0xff000000;
    }
}

// Writes under the keys that loadConfigs() reads. m_document is used unchecked, so the caller must
// make sure there is one.
void DocumentToolSettings::storeConfigs(const ToolConfigs &configs, const QString &prefix)
{
    for (auto it = configs.begin(); it != configs.end(); ++it) {
        const QString base = prefix + toolSettingsKeyName(it.key());
        // Six significant digits are kept: 2.1234567 is stored as 2.12346.
        m_document->setExtraMetadata(base + QStringLiteral("Size"),
                                     QString::number(it->thickness, 'g', 6));
        m_document->setExtraMetadata(base + QStringLiteral("Color"),
                                     toolSettingsKeyName(it->color));
        // The code is written only for ArgbCode, and as decimal text because loadConfigs() reads
        // base ten: 0xffff0000 becomes 4294901760.
        if (it->color == Line::ArgbCode)
            m_document->setExtraMetadata(base + QStringLiteral("ColorCode"),
                                         QString::number(it->colorCode));
    }
}

void DocumentToolSettings::storeExtraProperties()
{
    if (!m_document)
        return;
    m_document->setExtraMetadata(QStringLiteral("LastActiveTool"), m_activeTool);
    m_document->setExtraMetadata(QStringLiteral("LastPen"),
                                 toolSettingsKeyName(m_primaryPen.tool()));
    storeConfigs(m_primaryConfigs, QStringLiteral("Last"));
    m_document->setExtraMetadata(QStringLiteral("SecondaryPen"),
                                 toolSettingsKeyName(m_secondaryPen.tool()));
    storeConfigs(m_secondaryConfigs, QStringLiteral("Secondary"));
    m_document->setExtraMetadata(QStringLiteral("LastEraserTool"),
                                 toolSettingsKeyName(m_eraserPen.tool()));
    const bool locked = m_document->lock();
    m_document->markChanged();
    if (locked)
        m_document->unlock();
}

// Describes just the current tool of each pen, so the keys carry no tool name, unlike the
// metadata. The selection pen is not included.
QVariantMap DocumentToolSettings::toolSettings() const
{
    return {
        {QStringLiteral("LastPen"), int(m_primaryPen.tool())},
        {QStringLiteral("LastPenSize"), m_primaryPen.thickness()},
        {QStringLiteral("LastPenColor"), int(m_primaryPen.color())},
        {QStringLiteral("LastPenColorCode"), uint(m_primaryPen.colorCode())},
        {QStringLiteral("SecondaryPen"), int(m_secondaryPen.tool())},
        {QStringLiteral("SecondaryPenSize"), m_secondaryPen.thickness()},
        {QStringLiteral("SecondaryPenColor"), int(m_secondaryPen.color())},
        {QStringLiteral("SecondaryPenColorCode"), uint(m_secondaryPen.colorCode())},
        {QStringLiteral("LastEraserTool"), int(m_eraserPen.tool())},
        {QStringLiteral("LastEraserSize"), m_eraserPen.thickness()},
        {QStringLiteral("LastSnapHighlighter"), m_primaryPen.snapHighlighterToText()},
        {QStringLiteral("SecondarySnapHighlighter"), m_secondaryPen.snapHighlighterToText()},
    };
}

void DocumentToolSettings::setToolSettings(const QVariantMap &map)
{
    // A tool number outside the enumeration is no tool: the pen falls back as if none were
    // given, rather than keeping a configuration no pen can select.
    const auto readTool = [&map](const QString &key, Line::Tool fallback, bool *given) {
        bool ok = false;
        const int value = map.value(key).toInt(&ok);
        *given = ok && value >= 0 && value < int(Line::Undefined);
        return *given ? Line::Tool(value) : fallback;
    };
    const auto applyPen
        = [&](const QString &prefix, ToolConfigs &configs, PenSetting &pen, Line::Tool fallback) {
              bool given = false;
              const Line::Tool tool = readTool(prefix, fallback, &given);
              // The entry is written before setTool(), which loads it into the pen. A highlighter
              // still gets its fixed thickness there: a size of 5 for Highlighterv2 ends as 1.0.
              // An absent ColorCode leaves the stored code alone.
              if (given) {
                  ToolConfig &config = configs[tool];
                  config.thickness = map.value(prefix + QStringLiteral("Size")).toDouble();
                  config.color = Line::Color(map.value(prefix + QStringLiteral("Color")).toInt());
                  if (map.contains(prefix + QStringLiteral("ColorCode")))
                      config.colorCode = map.value(prefix + QStringLiteral("ColorCode")).toUInt();
              }
              pen.setTool(tool);
          };
    applyPen(QStringLiteral("LastPen"), m_primaryConfigs, m_primaryPen, Line::Pencilv2);
    applyPen(QStringLiteral("SecondaryPen"), m_secondaryConfigs, m_secondaryPen,
             Line::Highlighterv2);
    bool eraserGiven = false;
    const Line::Tool eraser
        = readTool(QStringLiteral("LastEraserTool"), Line::Eraser, &eraserGiven);
    // Unlike the two pens above, an eraser that is not given keeps its present tool. Its thickness
    // goes into the map it shares with the primary pen.
    if (eraserGiven) {
        m_primaryConfigs[eraser].thickness = map.value(QStringLiteral("LastEraserSize")).toDouble();
        m_eraserPen.setTool(eraser);
    }
    const auto applySnap = [&map](const QString &key, PenSetting &pen) {
        const QVariant value = map.value(key);
        if (value.isValid() && value.canConvert<bool>())
            pen.setSnapHighlighterToText(value.toBool());
    };
    applySnap(QStringLiteral("LastSnapHighlighter"), m_primaryPen);
    applySnap(QStringLiteral("SecondarySnapHighlighter"), m_secondaryPen);
    Q_EMIT primaryPenChanged();
    Q_EMIT secondaryPenChanged();
    Q_EMIT eraserPenChanged();
    Q_EMIT selectionPenChanged();
}

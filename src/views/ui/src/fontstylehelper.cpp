#include "ui/fontstylehelper.h"

#include "shared/log.h"

#include <QFont>

Q_LOGGING_CATEGORY(lcFontStyleHelper, "qz.ui.fontstyle", QtInfoMsg)

FontStyleHelper::FontStyleHelper(QObject *parent) : QObject(parent) { }

void FontStyleHelper::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
    if (!target)
        return;
    if (target->metaObject()->indexOfProperty("font") < 0) {
        LOG_WARNING(lcFontStyleHelper, "setTarget: target has no font property");
        return;
    }
    // An earlier target stays connected: its font changes only make the current target's
    // strategy be checked again, which changes nothing when it already holds.
    connect(target, SIGNAL(fontChanged(QFont)), this, SLOT(onFontChanged()));
    onFontChanged();
}

void FontStyleHelper::setStyleStrategy(int styleStrategy)
{
    if (styleStrategy == m_styleStrategy)
        return;
    m_styleStrategy = styleStrategy;
    Q_EMIT styleStrategyChanged();
    if (m_target)
        onFontChanged();
}

void FontStyleHelper::onFontChanged()
{
    if (!m_target)
        return;
    QFont font = m_target->property("font").value<QFont>();
    if (font.styleStrategy() == m_styleStrategy)
        return;
    font.setStyleStrategy(static_cast<QFont::StyleStrategy>(m_styleStrategy));
    // Writing the font back fires the target's font signal again; that call finds the
    // strategies equal and stops.
    m_target->setProperty("font", font);
}

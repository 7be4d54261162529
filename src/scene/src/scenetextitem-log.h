#pragma once

// The category of the page's text item, its layout mirror and its cursor
// ("qz.scenetextitem", info and up by default), and the texts its records print values with.

#include "scene/textformats-characterstyle.h"

#include <QLoggingCategory>
#include <QPointF>
#include <QRectF>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcSceneTextItem)

// "QPointF(1,2)", as Qt's debug stream writes it.
QString textItemPointText(const QPointF &point);
QString textItemRectText(const QRectF &rect);
// The flag names joined by "|", as Qt's debug stream writes a flag set.
QString characterStyleText(scene::CharacterStyle::Types styles);

#pragma once

// The categories of the page's text item, its layout mirror, its cursor and its inline
// images, and the texts their records print values with.

#include "scene/text/textformats-characterstyle.h"

#include <QLoggingCategory>
#include <QPointF>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcSceneTextItem)
// Inline images of the text ("qz.sceneinlineimage", info and up).
Q_DECLARE_LOGGING_CATEGORY(lcSceneInlineImage)

// "QPointF(1,2)", as Qt's debug stream writes it.
QString textItemPointText(const QPointF &point);
// The flag names joined by "|", as Qt's debug stream writes a flag set.
QString characterStyleText(scene::CharacterStyle::Types styles);

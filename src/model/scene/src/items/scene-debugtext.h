#pragma once

// Some scene warnings keep the look of Qt's debug streams, which other tools of the product
// match: pieces joined by single spaces, strings quoted, Qt values in their debug form.

#include <QDebug>
#include <QString>

template<typename... Args>
QString sceneDebugText(const Args &...args)
{
    QString text;
    {
        QDebug stream(&text);
        (stream << ... << args);
    }
    if (text.endsWith(u' '))
        text.chop(1);
    return text;
}

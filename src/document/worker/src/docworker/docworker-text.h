#pragma once

// How lists appear in the worker's log lines.

#include <QList>
#include <QString>
#include <QStringList>

inline QString intListText(const QList<int> &values)
{
    QStringList parts;
    for (int value : values)
        parts.append(QString::number(value));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The items joined with ", " up to limit of them, else "<n> <noun>".
inline QString shortListText(const QStringList &items, qsizetype limit, const QString &noun)
{
    if (items.size() > limit)
        return QStringLiteral("%1 %2").arg(items.size()).arg(noun);
    return items.join(QStringLiteral(", "));
}

#pragma once

// File names in the page file's messages appear as Qt's debug stream writes a string: in
// double quotes, with quotes and backslashes inside escaped.

#include <QDebug>
#include <QString>

namespace scenefile::detail {

inline QString quotedFileName(const QString &name)
{
    QString quoted;
    QDebug(&quoted).nospace() << name;
    return quoted;
}

} // namespace scenefile::detail

/*
 * Picks blob names out of a schema text: the version line decides where child lines start, and a
 * line counts when 64 name characters precede its first colon.
 */
#include "doc-schema.h"

#include "checksums.h"

namespace localcloud {

QList<QByteArray> schemaChildNames(QByteArrayView schema)
{
    QList<QByteArray> names;
    const QList<QByteArray> lines = schema.toByteArray().split('\n');
    if (lines.isEmpty())
        return names;
    const QByteArray version = lines.front().trimmed();
    if (version != "1" && version != "2" && version != "3" && version != "4")
        return names;
    const qsizetype first = version == "4" ? 2 : 1;
    for (qsizetype index = first; index < lines.size(); ++index) {
        const QByteArray &line = lines[index];
        const qsizetype colon = line.indexOf(':');
        // The colon test comes first, so first(64) is not asked of a shorter line.
        if (colon == 64 && isBlobName(QByteArrayView(line).first(64)))
            names.append(line.left(64));
    }
    return names;
}

} // namespace localcloud

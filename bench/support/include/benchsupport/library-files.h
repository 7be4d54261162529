#pragma once

// The files of library documents as the benchmarks write them: a file written whole or the
// run ends (a benchmark over a half-written library would measure the wrong thing), and the
// content of a document in the current format with its page map.

#include "entryfile/entry-id.h"
#include "entryfile/pagemap.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>
#include <vector>

namespace benchsupport {

inline void writeOrAbort(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

inline QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The content of a document of the file type ("notebook", "pdf") with that many pages, each
// with a new id appended to pageIds; the pages of a PDF show its pages in order.
inline QJsonObject contentWithPages(const crdt::Uuid &author, const QString &fileType, int pages,
                                    std::vector<QString> &pageIds)
{
    const bool notebook = fileType == QLatin1String("notebook");
    PageMap map(author);
    for (int p = 0; p < pages; ++p) {
        pageIds.push_back(entry::createUuidString());
        map.addPage(pageIds.back(), QStringLiteral("Blank"), notebook ? -1 : p, InsertMode::Normal);
    }
    return QJsonObject {{"formatVersion", 2},     {"fileType", fileType}, {"pageCount", pages},
                        {"cPages", map.toJson()}, {"sizeInBytes", "100"}, {"tags", QJsonArray {}}};
}

} // namespace benchsupport

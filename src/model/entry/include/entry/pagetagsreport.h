#pragma once

// What the library's tag view reads of a document's tagged pages.

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tags {

// One tagged page of a document, for the library's tag view.
struct PageTagsReport
{
    std::int32_t page = -1;
    // Ascending by name.
    QStringList tags;
    std::uint64_t timestamp = 0;
    QString documentId;
    QString title;
};

} // namespace tags

// The reports as the library's tag view reads them, each an object marked "isPage".
QJsonArray pageTagsReportsToJson(const std::vector<tags::PageTagsReport> &reports);

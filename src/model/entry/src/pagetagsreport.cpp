#include "entry/pagetagsreport.h"

#include <QJsonObject>

QJsonArray pageTagsReportsToJson(const std::vector<tags::PageTagsReport> &reports)
{
    QJsonArray array;
    for (const tags::PageTagsReport &report : reports) {
        array.append(QJsonObject {
            {"page", report.page},
            {"tags", QJsonArray::fromStringList(report.tags)},
            {"timestamp", static_cast<double>(report.timestamp)},
            {"documentId", report.documentId},
            {"title", report.title},
            {"isPage", true},
        });
    }
    return array;
}

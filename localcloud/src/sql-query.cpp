#include "sql-query.h"

#include "localcloud-log.h"

#include <QSqlError>

namespace localcloud {

QSqlQuery prepared(const QSqlDatabase &database, const char *statement,
                   std::initializer_list<QVariant> values)
{
    QSqlQuery query(database);
    query.prepare(QLatin1String(statement));
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query;
}

bool run(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    LOG_WARNING(lcLocalCloudStore, "{}: {}", what, query.lastError().text());
    return false;
}

} // namespace localcloud

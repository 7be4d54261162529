#include "sql-query.h"

#include "localcloud-log.h"

#include <QSqlError>

namespace localcloud {

namespace {

void bindInOrder(QSqlQuery &query, std::initializer_list<QVariant> values)
{
    int position = 0;
    for (const QVariant &value : values)
        query.bindValue(position++, value);
}

} // namespace

Statement::~Statement()
{
    m_query->finish();
    if (m_busy)
        *m_busy = false;
}

Statement StatementCache::prepared(const char *statement, std::initializer_list<QVariant> values)
{
    auto found = m_statements.find(statement);
    if (found == m_statements.end())
        found = m_statements.emplace(statement, Kept {QSqlQuery(m_database)}).first;
    Kept &kept = found->second;
    if (kept.busy) {
        QSqlQuery own(m_database);
        own.prepare(QLatin1String(statement));
        bindInOrder(own, values);
        return Statement(std::move(own));
    }
    // A statement that failed to parse (its table not made yet) is parsed again next time.
    if (!kept.prepared)
        kept.prepared = kept.query.prepare(QLatin1String(statement));
    bindInOrder(kept.query, values);
    kept.busy = true;
    return Statement(kept.query, &kept.busy);
}

bool run(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    LOG_WARNING(lcLocalCloudStore, "{}: {}", what, query.lastError().text());
    return false;
}

} // namespace localcloud

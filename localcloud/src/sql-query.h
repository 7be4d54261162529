#pragma once

// The stores' one way to a statement: values are only ever bound, never joined into the
// text, and a failure is logged with what the store was doing.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>
#include <vector>

namespace localcloud {

// The statement with its values bound in the order of its placeholders.
QSqlQuery prepared(const QSqlDatabase &database, const char *statement,
                   std::initializer_list<QVariant> values);

// Runs the statement; false, logged as "<what>: <error>", when it fails.
bool run(QSqlQuery &query, const char *what);

// Every row of the statement, each read by `read`; none when it fails.
template<typename Read>
auto rows(QSqlQuery &query, const char *what, Read read)
{
    std::vector<decltype(read(query))> found;
    if (!run(query, what))
        return found;
    while (query.next())
        found.push_back(read(query));
    return found;
}

// A transaction that is rolled back unless it was committed.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase &database)
        : m_database(database), m_open(database.transaction())
    { }
    ~Transaction()
    {
        if (m_open)
            m_database.rollback();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // False when it could not begin.
    bool isOpen() const { return m_open; }
    bool commit()
    {
        if (!m_open || !m_database.commit())
            return false;
        m_open = false;
        return true;
    }

private:
    QSqlDatabase &m_database;
    bool m_open;
};

} // namespace localcloud

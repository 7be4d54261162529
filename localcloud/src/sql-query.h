#pragma once

// The stores' one way to a statement: values are only ever bound, never joined into the
// text, and a failure is logged with what the store was doing.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace localcloud {

class StatementCache;

// A statement of the cache, in use until it ends: then its results are let go, and with them
// the read it holds open, which would keep the write-ahead log from being checkpointed.
class Statement
{
public:
    Statement(QSqlQuery &query, bool *busy) : m_query(&query), m_busy(busy) { }
    explicit Statement(QSqlQuery own) : m_own(std::move(own)), m_query(&*m_own) { }
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    QSqlQuery &operator*() { return *m_query; }
    QSqlQuery *operator->() { return m_query; }
    operator QSqlQuery &() { return *m_query; }

private:
    std::optional<QSqlQuery> m_own;
    QSqlQuery *m_query;
    bool *m_busy = nullptr;
};

// The statements of one connection, each parsed on its first use and kept for the next: a
// store's calls would otherwise spend much of their time parsing the same texts again. It
// must end before its connection is closed.
class StatementCache
{
public:
    explicit StatementCache(QSqlDatabase database) : m_database(std::move(database)) { }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The statement with its values bound in the order of its placeholders. A statement that
    // is still in use further up the stack is parsed anew for this use instead.
    Statement prepared(const char *statement, std::initializer_list<QVariant> values);
    void clear() { m_statements.clear(); }

private:
    struct Kept
    {
        QSqlQuery query;
        bool prepared = false;
        bool busy = false;
    };
    QSqlDatabase m_database;
    std::unordered_map<std::string, Kept> m_statements;
};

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

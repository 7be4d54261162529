#pragma once

// Collects what one logging category writes while the capture is alive; lines of other
// categories go on to the handler that was installed before. With `debug`, the category's
// debug level (off by default) is switched on through the logging rules, which are reset
// when the capture ends. The category "*" collects every category, with `debug` every
// category's debug lines too. Lines may come from any thread. One capture at a time.

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace qztest {

struct CategoryLogRecord
{
    QtMsgType type;
    QString message;
    // The bare name of the function holding the log statement.
    QString function;
};

class CategoryLogCapture
{
public:
    explicit CategoryLogCapture(const char *category, bool debug = false) : m_category(category)
    {
        if (debug)
            QLoggingCategory::setFilterRules(QString::fromLatin1(m_category + ".debug=true"));
        std::lock_guard lock(guard());
        current() = this;
        m_previous = qInstallMessageHandler(&CategoryLogCapture::handle);
    }
    ~CategoryLogCapture()
    {
        {
            // A line of another thread either is recorded before this, or sees no capture.
            std::lock_guard lock(guard());
            qInstallMessageHandler(m_previous);
            current() = nullptr;
        }
        QLoggingCategory::setFilterRules(QString());
    }
    CategoryLogCapture(const CategoryLogCapture &) = delete;
    CategoryLogCapture &operator=(const CategoryLogCapture &) = delete;

    std::vector<CategoryLogRecord> records() const
    {
        std::lock_guard lock(guard());
        return m_records;
    }

    std::vector<QString> messages() const
    {
        std::lock_guard lock(guard());
        std::vector<QString> texts;
        for (const CategoryLogRecord &record : m_records)
            texts.push_back(record.message);
        return texts;
    }
    // The messages of one level, in order.
    QStringList messages(QtMsgType type) const
    {
        std::lock_guard lock(guard());
        QStringList texts;
        for (const CategoryLogRecord &record : m_records) {
            if (record.type == type)
                texts.append(record.message);
        }
        return texts;
    }

private:
    // Recursive: the handler that lines of other categories go on to may log in turn.
    static std::recursive_mutex &guard()
    {
        static std::recursive_mutex mutex;
        return mutex;
    }
    static CategoryLogCapture *&current()
    {
        static CategoryLogCapture *capture = nullptr;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        std::lock_guard lock(guard());
        CategoryLogCapture *capture = current();
        if (capture && (capture->m_category == "*" || capture->m_category == context.category)) {
            capture->m_records.push_back({type, message, QString::fromUtf8(context.function)});
        } else if (capture && capture->m_previous) {
            capture->m_previous(type, context, message);
        }
    }

    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    std::vector<CategoryLogRecord> m_records;
};

} // namespace qztest

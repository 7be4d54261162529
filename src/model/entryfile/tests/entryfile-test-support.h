#pragma once

// Helpers shared by the entry-file tests.

#include "testsupport/category-log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace eftest {

// The object of a JSON text that must parse.
inline QJsonObject json(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        ADD_FAILURE() << "bad test JSON: " << error.errorString().toStdString();
    return document.object();
}

// A valid UUID text that names test object n.
inline QString uuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// What one category logged, by level.
class Log : public qztest::CategoryLogCapture
{
public:
    explicit Log(const char *category, bool withDebug = false)
        : CategoryLogCapture(category, withDebug)
    { }

    QStringList warnings() const { return messages(QtWarningMsg); }
    QStringList criticals() const { return messages(QtCriticalMsg); }
};

} // namespace eftest

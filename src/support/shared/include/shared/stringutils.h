#pragma once

#include <QObject>
#include <QString>

#include <chrono>

// Short translated texts for the user interface. The class exists for its translation
// context, "StringUtils"; it holds no state.
class StringUtils : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The age of a moment as "just now", "%n minute(s) ago" ... "%n year(s) ago" for a
    // difference (now minus then) of zero or more, and "in %n minute(s)" ... for a negative
    // one. Months count 30 days, years 365.
    static QString relativeTime(qint64 milliseconds);
    // Truncated towards zero to whole milliseconds first.
    static QString relativeTime(std::chrono::system_clock::duration difference);
};

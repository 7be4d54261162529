#pragma once

// Authors and comparisons for the page map tests.

#include "entryfile/pagemap.h"

#include "entryfile-test-support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <string>

namespace eftest {

// Authors with ascending UUIDs: a merge between equal counters favours the smaller one.
inline crdt::Uuid author(int n)
{
    return crdt::Uuid::fromString(
        QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 10, QLatin1Char('0')).toUtf8());
}

inline PageMap pageMapBy(int authorNumber)
{
    return PageMap(author(authorNumber));
}

// The map's JSON with every timestamp's author index replaced by the author's UUID and the
// author table left out: two maps that number the same authors differently compare equal.
inline std::string canonicalJson(const PageMap &map)
{
    QJsonObject json = map.toJson();
    json.remove(QStringLiteral("uuids"));
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    static const QRegularExpression timestamp(QStringLiteral("\"timestamp\":\"(\\d+):(\\d+)\""));
    QString out;
    const QString in = QString::fromUtf8(text);
    qsizetype last = 0;
    for (auto it = timestamp.globalMatch(in); it.hasNext();) {
        const auto match = it.next();
        out += in.mid(last, match.capturedStart() - last);
        const auto index = static_cast<std::uint16_t>(match.captured(1).toUInt());
        out += QStringLiteral("\"timestamp\":\"%1:%2\"")
                   .arg(QString::fromLatin1(map.authors().uuidAt(index).toString()),
                        match.captured(2));
        last = match.capturedEnd();
    }
    out += in.mid(last);
    return out.toStdString();
}

inline std::vector<std::string> ids(const PageMap &map)
{
    std::vector<std::string> out;
    for (const QString &id : map.pageIds())
        out.push_back(id.toStdString());
    return out;
}

inline std::string page(int n)
{
    return uuid(n).toStdString();
}

} // namespace eftest

#pragma once

// Helpers for the rich-text tests: a document with its author table and id generator, a
// recorder of the owner notifications, and a capture of warning-level log lines.

#include "crdt/textdocument.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#ifndef QZ_TEST_QSTRING_PRINTTO
#define QZ_TEST_QSTRING_PRINTTO
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

namespace texttest {

// Collects the text of messages logged while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        current() = this;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    bool contains(const QString &text) const
    {
        for (const QString &line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    const QStringList &lines() const { return m_lines; }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current())
            current()->m_lines.append(message);
    }
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// A replica: author table, local author and a counter above every id it has seen.
struct Replica
{
    explicit Replica(std::uint16_t authorIndexWanted = 1)
    {
        // Every replica of a test enters the same authors in the same order, so indices agree
        // and ids need no translation between replicas.
        for (std::uint16_t i = 1; i <= 3; ++i)
            authors.indexOf(
                crdt::Uuid::fromString(fmt::format("00000000-0000-4000-8000-00000000000{}", i)));
        author = authorIndexWanted;
    }

    crdt::UuidIndexMap authors;
    crdt::TextDocument doc {authors};
    std::uint16_t author = 1;
    std::uint64_t counter = 0;

    crdt::Id nextId()
    {
        counter = std::max(counter, doc.sequence().clock()) + 1;
        return crdt::Id(author, counter);
    }
    crdt::IdRange nextIds(int n)
    {
        const crdt::Id first = nextId();
        counter += static_cast<std::uint64_t>(n - 1);
        return {first, crdt::Id(author, counter)};
    }
    crdt::TextDocument::IdGenerator generator()
    {
        return [this] { return nextId(); };
    }
    void insert(const QString &text, int position)
    {
        doc.insertText(text, position, nextIds(text.size()));
    }
};

// Appends items at the end of a document as they are, for layouts that operations never
// make (nested, dangling or overlapping markers).
struct ItemBuilder
{
    Replica &replica;
    crdt::TextDocument::iterator add(crdt::Text value)
    {
        const auto length = static_cast<int>(crdt::ItemValueTraits<crdt::Text>::length(value));
        const crdt::IdRange ids = replica.nextIds(length);
        return replica.doc.sequence().insertLocal(std::move(value), ids.first,
                                                  replica.doc.sequence().end(), 0);
    }
    crdt::Id text(const QString &str) { return add(crdt::Text(str))->id; }
    crdt::Id marker(crdt::FormatMarker marker, const QString &payload = {})
    {
        return add(crdt::Text::marker(static_cast<std::int32_t>(marker), payload))->id;
    }
};

// A layout of text and marker pairs. A marker's text names its pair (and is a link start's
// target); the end of a pair gets the start's id + 1, as the document's operations make
// them. The text goes in first and the markers after, left to right, as editing does.
struct LayoutPiece
{
    crdt::FormatMarker marker;
    QString text;
};

inline LayoutPiece piece(const char *text)
{
    return {crdt::FormatMarker::None, text};
}
inline LayoutPiece piece(crdt::FormatMarker marker, const char *pair)
{
    return {marker, pair};
}

inline void buildLayout(Replica &r, const std::vector<LayoutPiece> &pieces)
{
    auto &sequence = r.doc.sequence();
    std::vector<crdt::Id> firstIds(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].marker != crdt::FormatMarker::None)
            continue;
        const crdt::IdRange ids = r.nextIds(pieces[i].text.size());
        sequence.insertLocal(crdt::Text(pieces[i].text), ids.first, sequence.end(), 0);
        firstIds[i] = ids.first;
    }
    std::map<QString, crdt::Id> starts;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto value = static_cast<std::int32_t>(pieces[i].marker);
        if (value == 0)
            continue;
        crdt::Id id;
        if (crdt::isEndMarker(value)) {
            id = crdt::endIdOf(starts.at(pieces[i].text));
        } else {
            id = r.nextIds(2).first;
            starts[pieces[i].text] = id;
        }
        auto at = sequence.end();
        std::uint32_t offset = 0;
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            if (firstIds[j].isNull())
                continue;
            at = sequence.findFrom(firstIds[j], sequence.begin());
            offset = static_cast<std::uint32_t>(firstIds[j].counter() - at->id.counter());
            break;
        }
        const QString payload = value == 5 ? pieces[i].text : QString();
        sequence.insertLocal(crdt::Text::marker(value, payload), id, at, offset);
    }
}

struct Recorder
{
    QStringList events;

    void attach(crdt::TextDocument &doc)
    {
        doc.textInserted = [this](int p, const QString &t, const crdt::FormatState &s) {
            events << QString("ins %1 %2 b%3i%4a%5")
                          .arg(p)
                          .arg(t)
                          .arg(s.bold)
                          .arg(s.italic)
                          .arg(s.link);
        };
        doc.textRemoved = [this](int p, int n) { events << QString("rem %1 %2").arg(p).arg(n); };
        doc.imageInserted = [this](int p, const QUuid &u) {
            events << QString("img %1 %2").arg(p).arg(u.toString());
        };
        doc.imageRemoved
            = [this](const QUuid &u) { events << QString("imgrem %1").arg(u.toString()); };
        doc.paragraphFormatted = [this](int p, const crdt::ParagraphFormatting::StyleObject &s) {
            events << QString("para %1 %2").arg(p).arg(crdt::styleCode(s));
        };
        doc.rangesFormatted = [this](const std::vector<crdt::VisualRange> &ranges) {
            QString line = "ranges";
            for (const auto &r : ranges)
                line += QString(" %1-%2").arg(r.start).arg(r.end);
            events << line;
        };
    }
};

// The text with markers shown as [b ]b [i ]i [a ]a, for comparing layouts.
inline QString markup(const crdt::TextDocument &doc)
{
    static const char *const names[] = {"", "[b", "]b", "[i", "]i", "[a", "]a", "[?"};
    QString out;
    for (const crdt::TextItem &item : doc.items()) {
        if (item.isDeleted())
            continue;
        if (item.value.isMarker())
            out += names[crdt::normalizedMarker(item.value.format)];
        else
            out += item.value.displayText();
    }
    return out;
}

} // namespace texttest

#pragma once

// A cursor over the format runs of a text document: stretches of equal visible formatting
// (bold, italic, link on or off, and which link applies), tiling the document in order.

#include "crdt/textitem.h"
#include "crdt/textstyle.h"

#include <QLoggingCategory>
#include <QString>

#include <vector>

namespace crdt {

class FormatInfo
{
public:
    struct Link
    {
        Id start;
        QString target;

        bool operator==(const Link &) const = default;
    };

    const TextItems *items = nullptr;
    int position = -1;
    int length = 0;
    int offset = 0;
    FormatState state;
    TextItems::const_iterator current {};
    // Open links, innermost first: the front one's target applies to the run.
    std::vector<Link> links;

    // Advances to the next run; false once the cursor has passed the end.
    bool next();

    bool linksConsistent() const;
    // Rebuilds the open links from the items in front of `from`, back to `to` included.
    bool parseLinks(TextItems::const_iterator from, TextItems::const_iterator to);
    void updateLinks(const TextItem &item);
    bool changesLinkState(const TextItem &item) const;

    // The target of the front-most open link, empty outside links.
    QString linkTarget() const { return links.empty() ? QString() : links.front().target; }
};

} // namespace crdt

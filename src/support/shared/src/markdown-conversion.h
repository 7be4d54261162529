#pragma once

#include <QLoggingCategory>
#include <QString>

#include <map>

Q_DECLARE_LOGGING_CATEGORY(lcMarkdownToHtml)

namespace markdown {

// Keys of the inline styles, one per kind of element.
enum StyleKey : int {
    HeaderStyle = 0,
    ParagraphStyle = 1,
    UnorderedListStyle = 2,
    OrderedListStyle = 3,
    ListElementStyle = 4,
};

using StyleMap = std::map<int, QString>;

// Never fails: malformed input logs a warning and is converted as well as it goes.
QString convertToHtml(const QString &markdown, const StyleMap &styles, bool skipTitle,
                      int baseHeaderLevel);

} // namespace markdown

#include "crdt/text.h"

namespace crdt {

const QString &objectReplacementCharacter()
{
    static const QString text(QChar(0xfffc));
    return text;
}

const QString &deletedRunText()
{
    static const QString text = QStringLiteral("\uFFFD");
    return text;
}

const QString &Text::displayText() const
{
    return isImage() ? objectReplacementCharacter() : str;
}

} // namespace crdt

#pragma once

// The design system's line-breaking rules: hyphens do not break, no break right after a
// slash, and the last word stays with the one before it.

#include <QObject>
#include <QString>

namespace ark::controls {

class TextRules : public QObject
{
    Q_OBJECT

public:
    // The values of Qt::TextFormat.
    enum TextFormat {
        PlainText = 0,
        RichText = 1,
        MarkdownText = 3,
        AutoText = 2,
        StyledText = 4,
    };
    Q_ENUM(TextFormat)

    // Each set bit switches one rule off.
    enum Flag {
        NoNonBreakingHyphens = 1,
        NoSlashJoiner = 2,
        NoLastWordJoiner = 4,
    };
    using Flags = int;

    explicit TextRules(QObject *parent = nullptr);

    Q_INVOKABLE static QString apply(const QString &source, TextFormat format, Flags flags);
    Q_INVOKABLE static QString apply(const QString &source, TextFormat format);
};

} // namespace ark::controls

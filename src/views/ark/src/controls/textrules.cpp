/*
 * Applies up to three replacements to a text, each working on the result of the one before. Markup
 * receives HTML entities and other text the characters themselves. Hyphens and slashes are
 * replaced outside tags only, so attribute values and closing tags survive.
 */
#include "ark/controls/textrules.h"

#include <QRegularExpression>
#include <QTextDocument>

namespace ark::controls {

namespace {

// Replaces the needle everywhere but inside tags. The tag alternative allows quoted
// attribute values holding ">", as in a link's title.
QString textRulesReplaceOutsideTags(const QString &text, const QString &needle,
                                    const QString &replacement)
{
    // A whole tag is matched as one piece and copied unchanged: in "<b>a-b</b>" the matches are
    // "<b>", "-" and "</b>", and only the middle one equals the needle. A "<" that never closes
    // matches nothing, so the text after it is still searched.
    const QRegularExpression expression(QStringLiteral("<(?:[^>\"']+|\"[^\"]*\"|'[^']*')*>|")
                                        + QRegularExpression::escape(needle));
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    for (const QRegularExpressionMatch &match : expression.globalMatch(text)) {
        if (match.captured() == needle) {
            result += QStringView(text).mid(last, match.capturedStart() - last);
            result += replacement;
        } else {
            result += QStringView(text).mid(last, match.capturedEnd() - last);
        }
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

const QRegularExpression &textRulesLastWordExpression()
{
    // A last word of up to 12 characters qualifies, plus one closing mark: "applications." fits
    // with its 12 letters and a dot, while a 13-letter word stays free to wrap.
    static const QRegularExpression expression(QStringLiteral("(\\s+)(\\S{1,12})([.,;:!?]?\\s*)$"));
    return expression;
}

} // namespace

TextRules::TextRules(QObject *parent) : QObject(parent) { }

QString TextRules::apply(const QString &source, TextFormat format, Flags flags)
{
    // Decided once on the untouched source. Markdown counts as no markup here and gets plain
    // characters.
    const bool markup = format == RichText || format == StyledText
        || (format == AutoText && Qt::mightBeRichText(source));
    QString text = source;
    if (!(flags & NoNonBreakingHyphens)) {
        text = textRulesReplaceOutsideTags(
            text, QStringLiteral("-"), markup ? QStringLiteral("&#8209;") : QString(QChar(0x2011)));
    }
    if (!(flags & NoSlashJoiner)) {
        text = textRulesReplaceOutsideTags(text, QStringLiteral("/"),
                                           markup ? QStringLiteral("/&#8288;")
                                                  : QStringLiteral("/") + QChar(0x2060));
    }
    if (!(flags & NoLastWordJoiner)) {
        // The whole run of white space before the last word becomes one non-breaking space.
        // Entities inserted above count towards the word's length, so "a-b" is 9 characters long
        // in markup.
        text.replace(textRulesLastWordExpression(),
                     markup ? QStringLiteral("&nbsp;\\2\\3")
                            : QString(QChar(0x00a0)) + QStringLiteral("\\2\\3"));
    }
    return text;
}

QString TextRules::apply(const QString &source, TextFormat format)
{
    // No bit set leaves all three rules on.
    return apply(source, format, 0);
}

} // namespace ark::controls

/*
 * Turns a Markdown file named by a URL into HTML and keeps the result in m_html. A setter that
 * changes its value stores it and calls convert(), which reads the source again, hands the styles
 * and the title flag to markdown::convertToHtml and emits htmlChanged only when the text differs.
 * Without a source convert() does nothing, so styles and flag can be set before the source in any
 * order.
 */
#include "shared/markdowntohtml.h"

#include "markdown-conversion.h"

#include "shared/log.h"

#include <QFile>

Q_LOGGING_CATEGORY(lcMarkdownToHtml, "qz.markdowntohtml", QtInfoMsg)

MarkdownToHtml::MarkdownToHtml(QObject *parent) : QObject(parent) { }

void MarkdownToHtml::setSourceFile(const QUrl &sourceFile)
{
    if (sourceFile == m_sourceFile)
        return;
    m_sourceFile = sourceFile;
    // Emitted before convert(): a handler of this signal still finds m_html holding the result of
    // the previous source.
    Q_EMIT sourceFileChanged(m_sourceFile);
    convert();
}

QString MarkdownToHtml::headerStyle() const
{
    return style(markdown::HeaderStyle);
}

void MarkdownToHtml::setHeaderStyle(const QString &style)
{
    setStyle(markdown::HeaderStyle, style, &MarkdownToHtml::headerStyleChanged);
}

QString MarkdownToHtml::paragraphStyle() const
{
    return style(markdown::ParagraphStyle);
}

void MarkdownToHtml::setParagraphStyle(const QString &style)
{
    setStyle(markdown::ParagraphStyle, style, &MarkdownToHtml::paragraphStyleChanged);
}

QString MarkdownToHtml::unorderedListStyle() const
{
    return style(markdown::UnorderedListStyle);
}

void MarkdownToHtml::setUnorderedListStyle(const QString &style)
{
    setStyle(markdown::UnorderedListStyle, style, &MarkdownToHtml::unorderedListStyleChanged);
}

QString MarkdownToHtml::orderedListStyle() const
{
    return style(markdown::OrderedListStyle);
}

void MarkdownToHtml::setOrderedListStyle(const QString &style)
{
    setStyle(markdown::OrderedListStyle, style, &MarkdownToHtml::orderedListStyleChanged);
}

QString MarkdownToHtml::listElementStyle() const
{
    return style(markdown::ListElementStyle);
}

void MarkdownToHtml::setListElementStyle(const QString &style)
{
    setStyle(markdown::ListElementStyle, style, &MarkdownToHtml::listElementStyleChanged);
}

void MarkdownToHtml::setSkipTitle(bool skipTitle)
{
    if (skipTitle == m_skipTitle)
        return;
    m_skipTitle = skipTitle;
    Q_EMIT skipTitleChanged(m_skipTitle);
    convert();
}

QString MarkdownToHtml::style(int key) const
{
    // A plain lookup, unlike the one in setStyle(): asking for a style that was never set must not
    // enter its key, since a key with an empty text changes the HTML.
    const auto it = m_styles.find(key);
    return it == m_styles.end() ? QString() : it->second;
}

void MarkdownToHtml::setStyle(int key, const QString &style, StyleSignal changed)
{
    // Looking the key up enters it: a style first set to an empty text counts as set (its
    // elements get an empty style attribute from the next conversion on) though nothing
    // changed that would be announced.
    QString &current = m_styles[key];
    if (current == style)
        return;
    current = style;
    // Converts before announcing, so m_html already reflects the new style when the handlers of
    // the style's signal run.
    convert();
    Q_EMIT(this->*changed)(style);
    // Finds the HTML unchanged unless a handler of the signal changed a property.
    convert();
}

void MarkdownToHtml::convert()
{
    if (m_sourceFile.isEmpty())
        return;
    QString path;
    if (m_sourceFile.scheme() == QLatin1String("qrc")) {
        // QFile names resources with a leading colon: qrc:/docs/a%20b.md is opened as :/docs/a
        // b.md.
        path = QLatin1Char(':') + m_sourceFile.path(QUrl::FullyDecoded);
    } else if (m_sourceFile.isLocalFile()) {
        path = m_sourceFile.toLocalFile();
    } else {
        // Other schemes, such as https, end here and m_html keeps its last value.
        LOG_WARNING(lcMarkdownToHtml, "Unable to convert to path {}", m_sourceFile.toString());
        return;
    }
    // An unreadable file converts as an empty text.
    QString text;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    const QString html = markdown::convertToHtml(text, m_styles, m_skipTitle, 1);
    if (html != m_html) {
        m_html = html;
        Q_EMIT htmlChanged(m_html);
    }
}

#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <map>

// Offers a small Markdown file (on disk or in the resources) as HTML: headers, paragraphs,
// bulleted and numbered lists with nesting, bold, emphasis and code spans. Each kind of
// element can carry an inline style. The file is read again whenever a property changes;
// changes of the file itself go unnoticed.
class MarkdownToHtml : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl sourceFile READ sourceFile WRITE setSourceFile NOTIFY sourceFileChanged)
    Q_PROPERTY(QString html READ html NOTIFY htmlChanged)
    Q_PROPERTY(QString headerStyle READ headerStyle WRITE setHeaderStyle NOTIFY headerStyleChanged)
    Q_PROPERTY(QString paragraphStyle READ paragraphStyle WRITE setParagraphStyle NOTIFY
                   paragraphStyleChanged)
    Q_PROPERTY(QString unorderedListStyle READ unorderedListStyle WRITE setUnorderedListStyle NOTIFY
                   unorderedListStyleChanged)
    Q_PROPERTY(QString orderedListStyle READ orderedListStyle WRITE setOrderedListStyle NOTIFY
                   orderedListStyleChanged)
    Q_PROPERTY(QString listElementStyle READ listElementStyle WRITE setListElementStyle NOTIFY
                   listElementStyleChanged)
    Q_PROPERTY(bool skipTitle READ skipTitle WRITE setSkipTitle NOTIFY skipTitleChanged)

public:
    explicit MarkdownToHtml(QObject *parent = nullptr);

    QUrl sourceFile() const { return m_sourceFile; }
    // "qrc:" URLs are read from the resources, "file:" URLs from disk.
    void setSourceFile(const QUrl &sourceFile);
    QString html() const { return m_html; }

    QString headerStyle() const;
    void setHeaderStyle(const QString &style);
    QString paragraphStyle() const;
    void setParagraphStyle(const QString &style);
    QString unorderedListStyle() const;
    void setUnorderedListStyle(const QString &style);
    QString orderedListStyle() const;
    void setOrderedListStyle(const QString &style);
    QString listElementStyle() const;
    void setListElementStyle(const QString &style);

    bool skipTitle() const { return m_skipTitle; }
    // Leaves out first-level headers.
    void setSkipTitle(bool skipTitle);

Q_SIGNALS:
    void sourceFileChanged(const QUrl &sourceFile);
    void htmlChanged(const QString &html);
    void headerStyleChanged(const QString &headerStyle);
    void paragraphStyleChanged(const QString &paragraphStyle);
    void unorderedListStyleChanged(const QString &unorderedListStyle);
    void orderedListStyleChanged(const QString &orderedListStyle);
    void listElementStyleChanged(const QString &listElementStyle);
    void skipTitleChanged(bool skipTitle);

private:
    using StyleSignal = void (MarkdownToHtml::*)(const QString &);

    QString style(int key) const;
    void setStyle(int key, const QString &style, StyleSignal changed);
    void convert();

    // A key that is present, even with an empty text, gives its elements a style attribute.
    std::map<int, QString> m_styles;
    QUrl m_sourceFile;
    QString m_html;
    bool m_skipTitle = false;
};

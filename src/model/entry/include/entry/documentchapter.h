#pragma once

// One entry of a document's table of contents.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class DocumentChapter
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(int page MEMBER page)
    Q_PROPERTY(int level MEMBER level)

public:
    QString name;
    // The target inside a book; empty for a PDF.
    QString path;
    int page = 0;
    // 0 at the top of the tree.
    int level = 0;

    friend bool operator==(const DocumentChapter &, const DocumentChapter &) = default;
};

Q_DECLARE_METATYPE(DocumentChapter)

/*
 * Holds plain values that Qt can read by property name and pass around in a QVariant.
 */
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
    QString path;
    int page = 0;
    int level = 0;

    // Defaulted, so a member added to the class joins the comparison by itself.
    friend bool operator==(const DocumentChapter &, const DocumentChapter &) = default;
};

Q_DECLARE_METATYPE(DocumentChapter)

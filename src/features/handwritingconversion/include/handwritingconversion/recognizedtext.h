#pragma once

// What the recognition service read: words with their boxes in page units, grouped into
// lines. The reader never makes an empty line, and the formatter relies on it.

#include <QList>
#include <QRectF>
#include <QString>

struct RecognizedWord
{
    // Null when the reply gave the word no box.
    QRectF boundingBox;
    // Spaces between words are words of their own: labels are joined with nothing between.
    QString label;
    bool endsLine = false;

    friend bool operator==(const RecognizedWord &, const RecognizedWord &) = default;
};

using RecognizedLine = QList<RecognizedWord>;

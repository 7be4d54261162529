#pragma once

// The text layout an EPUB book is laid out with.

#include <QMetaType>
#include <QString>

#include <optional>

namespace entry::file {

struct EpubLayout
{
    QString fontName;
    // Qt alignment flags: 8 justify, 1 left.
    int textAlignment = 8;
    double textScale = 1.0;
    // A percentage.
    double lineHeight = 100.0;
    std::optional<double> margins;

    friend bool operator==(const EpubLayout &, const EpubLayout &) = default;
};

} // namespace entry::file

Q_DECLARE_METATYPE(entry::file::EpubLayout)

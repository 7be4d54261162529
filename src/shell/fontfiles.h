#pragma once

#include <QByteArrayView>
#include <QString>

// The exporters find a font by its file, so the fonts compiled into the program are kept as
// files too. They stay from one start to the next: a start writes one only when it is
// missing or holds other bytes (a build with changed fonts, a file cut short), and otherwise
// only reads it. The file appears whole or not at all, for a start that reads it meanwhile.
// True when the file at path holds data when it returns.
bool keepFontFile(const QString &path, QByteArrayView data);

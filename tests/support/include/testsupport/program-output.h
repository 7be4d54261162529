#pragma once

// What a program from elsewhere (a PDF's text reader, say) writes for the given arguments.

#include "testsupport/helper-process.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace qztest {

// The program's standard output, or a text naming the failure and the program's standard
// error that no comparison of the output takes for the output.
inline QString programOutput(const QString &program, const QStringList &arguments)
{
    QProcess reader;
    tieToTest(reader);
    reader.start(program, arguments);
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(reader.readAllStandardError()));
    return QString::fromUtf8(reader.readAllStandardOutput());
}

} // namespace qztest

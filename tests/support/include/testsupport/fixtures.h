#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace qztest {

// A temporary folder for one test, removed with everything in it when the test ends.
class TempDir
{
public:
    TempDir();

    QString path() const { return m_dir.path(); }
    // The absolute path of a file or folder inside this one ("a/b.txt" -> "<tmp>/a/b.txt").
    QString filePath(const QString &relative) const;

    // Writes a file (creating its folders) and returns its absolute path.
    QString writeFile(const QString &relative, const QByteArray &contents) const;
    QString makeDir(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &contents);

} // namespace qztest

/*
 * Gives tests a temporary folder to fill with files and subfolders, and plain helpers that read
 * and write whole files. The folder's methods report a failure to the running test and still
 * return the path, while the free functions only tell their caller.
 */
#include "testsupport/fixtures.h"

#include "testsupport/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qztest {

namespace {

// QTemporaryDir's own name for a folder of this program, in the tests' temporary folder.
QString temporaryTemplate()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("qt_temp");
    return temporaryFolder() + QLatin1Char('/') + name + QStringLiteral("-XXXXXX");
}

} // namespace

TempDir::TempDir() : m_dir(temporaryTemplate())
{
    if (!m_dir.isValid())
        ADD_FAILURE() << "cannot create a temporary folder: " << m_dir.errorString().toStdString();
}

QString TempDir::filePath(const QString &relative) const
{
    return m_dir.filePath(relative);
}

QString TempDir::writeFile(const QString &relative, const QByteArray &contents) const
{
    const QString path = filePath(relative);
    // Opening a file for writing creates no folders, so those in the relative path are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Qualified because the member of the same name hides the free function.
    if (!qztest::writeFile(path, contents))
        ADD_FAILURE() << "cannot write fixture " << path.toStdString();
    return path;
}

QString TempDir::makeDir(const QString &relative) const
{
    const QString path = filePath(relative);
    if (!QDir().mkpath(path))
        ADD_FAILURE() << "cannot create fixture folder " << path.toStdString();
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(contents) == contents.size();
}

} // namespace qztest

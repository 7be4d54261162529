/*
 * Wraps a QFile, held by shared pointer, and adds its own open flags and a check that the file is
 * open. Reading, writing, flushing and setting times go through checkOpen, which logs a warning
 * and lets the method return its failure value; position queries and seeks go straight to the
 * QFile. A File built from a path must be opened first.
 */
#include "filesystem/file.h"

#include "filesystem-log.h"

#include <QDebug>

namespace {

// Under the name callers write, beside Qt's own "QFlags<File::OpenModeFlag>".
const int kOpenModeMetaType = qRegisterMetaType<File::OpenMode>("File::OpenMode");

} // namespace

File::File() : m_file(std::make_shared<QFile>()) { }

File::File(const QString &path) : m_fileName(path), m_file(std::make_shared<QFile>(path)) { }

// The name is for display and may differ from the device's own: fileName() returns this one, while
// the warning in open() shows the QFile's.
File::File(const QString &name, std::shared_ptr<QFile> device)
    : m_fileName(name), m_file(std::move(device))
{ }

File::~File() = default;

std::shared_ptr<QFile> File::device() const
{
    // Shares ownership, so the QFile lives on for a caller that keeps the pointer after this
    // object is gone.
    return m_file;
}

int File::handle() const
{
    return m_file->handle();
}

bool File::isOpen() const
{
    return m_file->isOpen();
}

qint64 File::pos() const
{
    return m_file->pos();
}

// Translates the flags one by one. Write alone empties an existing file, as QFile truncates for
// plain WriteOnly; adding Read or Append keeps its contents.
bool File::open(File::OpenMode mode)
{
    QIODevice::OpenMode qtMode;
    if (mode.testFlag(Read))
        qtMode |= QIODevice::ReadOnly;
    if (mode.testFlag(Write))
        qtMode |= QIODevice::WriteOnly;
    if (mode.testFlag(Append))
        qtMode |= QIODevice::Append;
    if (mode.testFlag(Unbuffered))
        qtMode |= QIODevice::Unbuffered;
    if (m_file->open(qtMode))
        return true;
    qCWarning(lcFileSystem) << "open(" << mode << ") " << m_file->fileName()
                            << " failed: " << m_file->errorString();
    return false;
}

bool File::close()
{
    m_file->close();
    // QFile::close returns nothing, so there is no failure to pass on; flush() is the call with a
    // result.
    return true;
}

bool File::seek(qint64 offset)
{
    return m_file->seek(offset);
}

qint64 File::read(char *data, qint64 maxSize)
{
    if (!checkOpen())
        return -1;
    return m_file->read(data, maxSize);
}

QByteArray File::readLine(qint64 maxSize)
{
    if (!checkOpen())
        return {};
    return m_file->readLine(maxSize);
}

qint64 File::write(std::span<const char> data)
{
    // A file that is not open gives 0 here, whereas an error in QFile's own write gives -1.
    if (!checkOpen())
        return 0;
    return m_file->write(data.data(), static_cast<qint64>(data.size()));
}

bool File::flush()
{
    if (!checkOpen())
        return false;
    return m_file->flush();
}

bool File::atEnd() const
{
    return m_file->atEnd();
}

bool File::setFileTime(const QDateTime &time, QFileDevice::FileTime kind)
{
    if (!checkOpen())
        return false;
    return m_file->setFileTime(time, kind);
}

QString File::fileName() const
{
    return m_fileName;
}

// Asks through the virtual isOpen, so that a derived file decides for itself.
bool File::checkOpen() const
{
    if (isOpen())
        return true;
    LOG_WARNING(lcFileSystem, "file '{}' not open..", fileName());
    return false;
}

#pragma once

// An open-file object. Every streamed read and write of a file goes through one, so that a
// replaced file-system service can hand out files of its own (a test double that fails on
// demand, for instance). Copies share one QFile, which closes when the last copy goes.

#include <QDateTime>
#include <QFile>
#include <QFlags>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <span>

class File
{
    Q_GADGET

public:
    enum OpenModeFlag {
        Read = 1,
        Write = 2,
        Append = 4,
        // Files are always opened without text translation; kept for callers that say so.
        Binary = 8,
        // Reads and writes go straight to the file, past the device's own buffer: for a
        // file read whole into a buffer of its size, which that would only copy.
        Unbuffered = 16,
    };
    Q_ENUM(OpenModeFlag)
    Q_DECLARE_FLAGS(OpenMode, OpenModeFlag)
    Q_FLAG(OpenMode)

    File();
    explicit File(const QString &path);
    File(const QString &name, std::shared_ptr<QFile> device);
    virtual ~File();

    File(const File &) = default;
    File(File &&) noexcept = default;
    File &operator=(const File &) = default;
    File &operator=(File &&) noexcept = default;

    virtual std::shared_ptr<QFile> device() const;
    // The file descriptor, -1 when not open.
    virtual int handle() const;
    virtual bool isOpen() const;
    virtual qint64 pos() const;
    virtual bool open(File::OpenMode mode);
    virtual bool close();
    virtual bool seek(qint64 offset);
    // -1 when not open.
    virtual qint64 read(char *data, qint64 maxSize);
    virtual QByteArray readLine(qint64 maxSize);
    // 0 when not open.
    virtual qint64 write(std::span<const char> data);
    virtual bool flush();
    virtual bool atEnd() const;
    virtual bool setFileTime(const QDateTime &time, QFileDevice::FileTime kind);
    // The name given at construction, which may differ from the QFile's.
    virtual QString fileName() const;

private:
    bool checkOpen() const;

    QString m_fileName;
    std::shared_ptr<QFile> m_file;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(File::OpenMode)
Q_DECLARE_METATYPE(File::OpenMode)

#include "body-spool.h"

#include "checksums.h"
#include "localcloud-log.h"

#include <QDir>

namespace localcloud {

BodySpool::BodySpool(qint64 length) : m_length(length) { }

std::unique_ptr<BodySpool> BodySpool::open(const QString &folder, qint64 length)
{
    std::unique_ptr<BodySpool> spool(new BodySpool(length));
    spool->m_file.setFileTemplate(QDir(folder).filePath(QStringLiteral("upload-XXXXXX")));
    if (!spool->m_file.open()) {
        LOG_WARNING(lcLocalCloudStore, "cannot make a file for an upload in {}: {}", folder,
                    spool->m_file.errorString());
        return nullptr;
    }
    return spool;
}

bool BodySpool::append(QByteArrayView bytes)
{
    if (bytes.size() > m_length - m_received
        || m_file.write(bytes.data(), bytes.size()) != bytes.size()) {
        LOG_WARNING(lcLocalCloudStore, "cannot write an upload to {}: {}", m_file.fileName(),
                    m_file.errorString());
        return false;
    }
    m_crc = crc32c::extend(m_crc, bytes);
    m_sha256.addData(bytes);
    m_received += bytes.size();
    return true;
}

bool BodySpool::finish()
{
    if (!isComplete() || !m_file.flush()) {
        LOG_WARNING(lcLocalCloudStore, "cannot write an upload to {}: {}", m_file.fileName(),
                    m_file.errorString());
        return false;
    }
    m_file.close();
    return true;
}

QByteArray BodySpool::sha256Hex() const
{
    return m_sha256.hex();
}

} // namespace localcloud

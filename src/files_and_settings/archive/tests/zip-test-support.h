#pragma once

#include "archive/zip.h"

#include <QString>

#include <initializer_list>

namespace ziptest {

constexpr quint32 kFile = 0100644;
constexpr quint32 kLink = 0120777;
constexpr quint32 kFolder = 040755;

struct Member
{
    QString name;
    QByteArray data;
    quint32 mode = kFile;
};

// Writes an archive of the members in order through the writer under test.
inline bool writeZip(const QString &path, std::initializer_list<Member> members)
{
    archive::ZipArchive zip(path);
    if (!zip.open(QIODevice::WriteOnly))
        return false;
    for (const Member &member : members) {
        if (!zip.writeFile(member.name, member.data, member.mode))
            return false;
    }
    return zip.close();
}

} // namespace ziptest

#pragma once

// Books the tests make: a package of chapters, style sheets, pictures and a table of
// contents, written as a zip or unpacked into a folder.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

namespace epubtest {

struct Book
{
    // Path from the book's root → content; "mimetype" and "META-INF/container.xml" included.
    QMap<QString, QByteArray> files;

    // A book of the given chapters (XHTML bodies) with an NCX, under OEBPS/.
    static Book simple(const QList<QByteArray> &bodies, const QByteArray &css = {},
                       const QByteArray &language = "en");

    bool writeZip(const QString &path) const;
    bool writeFolder(const QString &path) const;
};

QByteArray xhtml(const QByteArray &body, const QByteArray &head = {});
// A package document with the given manifest, spine and metadata elements.
QByteArray package(const QByteArray &metadata, const QByteArray &manifest, const QByteArray &spine,
                   const QByteArray &guide = {});
QByteArray containerXml(const QList<QByteArray> &rootfiles);
// META-INF/encryption.xml naming one encrypted file by its URI.
QByteArray encryptionXml(const QByteArray &uri);
// A PNG picture of one colour.
QByteArray pngBytes(QSize size);

} // namespace epubtest

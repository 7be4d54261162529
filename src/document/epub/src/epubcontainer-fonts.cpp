// The container format's font obfuscation: a font that META-INF/encryption.xml names with
// one of its two algorithms has its first bytes XORed with a key made of the package's own
// identifier, so that the file is no font outside its book.

#include "epub/epubcontainer.h"

#include "epub-log.h"

#include "shared/log.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The identifier the package element names as the book's own, else its first one.
QString uniqueIdentifier(const QDomDocument &package)
{
    const QString id = package.documentElement().attribute(QStringLiteral("unique-identifier"));
    QString first;
    const QDomNodeList identifiers = QDomDocument(package).elementsByTagNameNS(
        QStringLiteral("http://purl.org/dc/elements/1.1/"), QStringLiteral("identifier"));
    for (int i = 0; i < identifiers.size(); ++i) {
        const QDomElement identifier = identifiers.at(i).toElement();
        if (!id.isEmpty() && identifier.attribute(QStringLiteral("id")) == id)
            return identifier.text();
        if (i == 0)
            first = identifier.text();
    }
    return first;
}

// The sixteen bytes of a UUID written as hexadecimal digits, with or without "urn:uuid:" and
// dashes; empty when the identifier is none.
QByteArray uuidBytes(const QString &identifier)
{
    QString digits = identifier.trimmed();
    if (digits.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        digits = digits.mid(9);
    digits.remove(QLatin1Char('-'));
    if (digits.size() != 32)
        return {};
    for (const QChar c : std::as_const(digits)) {
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return {};
    }
    return QByteArray::fromHex(digits.toLatin1());
}

} // namespace

void EPubContainer::readFontKeys(const QDomDocument &package)
{
    m_fontKeys.clear();
    const QList<std::pair<QString, QString>> files = encryptedFiles();
    if (files.isEmpty())
        return;
    const QString identifier = uniqueIdentifier(package);
    // The whitespace XML allows around and inside the identifier is no part of the key.
    QString compact = identifier;
    compact.remove(QRegularExpression(QStringLiteral("[ \t\r\n]")));
    const FontKey idpf {QCryptographicHash::hash(compact.toUtf8(), QCryptographicHash::Sha1), 1040};
    const FontKey adobe {uuidBytes(identifier), 1024};
    for (const auto &[path, algorithm] : files) {
        if (algorithm == QLatin1String("http://www.idpf.org/2008/embedding")) {
            m_fontKeys.insert(path, idpf);
        } else if (algorithm == QLatin1String("http://ns.adobe.com/pdf/enc#RC")) {
            if (adobe.key.isEmpty())
                LOG_WARNING(lcEpubContainer,
                            "{} is obfuscated with a key the book's "
                            "identifier is no UUID for",
                            path);
            else
                m_fontKeys.insert(path, adobe);
        }
    }
    LOG_DEBUG(lcEpubContainer, "{} obfuscated fonts", m_fontKeys.size());
}

void EPubContainer::removeObfuscation(const QString &path, QByteArray &data) const
{
    const auto found = m_fontKeys.constFind(path);
    if (found == m_fontKeys.cend())
        return;
    const QByteArray &key = found->key;
    const qsizetype length = std::min(found->length, data.size());
    char *bytes = data.data();
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char(bytes[i] ^ key.at(i % key.size()));
}

// What the rich-text engine asks a fragment for: style sheets from the context, inline SVG
// rasters from the fragment's cache, data URLs decoded in place (bounded), and book files
// from the container.

#include "epubfragmentdocument.h"

#include "epub-log.h"
#include "epub/epubcontainer.h"

#include "filesystem/read-up-to.h"
#include "shared/log.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QByteArray decodeDataUrl(const QUrl &url)
{
    const QString encoded = url.path(QUrl::FullyEncoded);
    // Base64 text is a third larger than what it decodes to: the bound is checked on the text,
    // before anything is decoded.
    if (encoded.size() > EPubFragmentDocument::MaxDataUrlBytes) {
        LOG_WARNING(lcEpubFragment, "unable to decode data:, {} bytes is too long", encoded.size());
        return {};
    }
    const QByteArray path = url.path(QUrl::FullyDecoded).toUtf8();
    const qsizetype semicolon = path.indexOf(';');
    if (semicolon < 0) {
        LOG_WARNING(lcEpubFragment, "unable to decode data:, no ; {}",
                    QString::fromUtf8(path.left(100)));
        return {};
    }
    const QByteArray rest = path.mid(semicolon + 1);
    if (!rest.startsWith("base64,")) {
        LOG_WARNING(lcEpubFragment, "unable to decode data:, unknown encoding {}",
                    QString::fromUtf8(rest.left(100)));
        return {};
    }
    return QByteArray::fromBase64(rest.mid(rest.indexOf(',') + 1));
}

void EPubFragmentDocument::rewriteStyle(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const QString namespaceUri = reader.namespaceUri().toString();
    const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
    writer.writeStartElement(namespaceUri, QStringLiteral("style"));
    writer.writeAttributes(attributes);
    writer.writeCharacters(m_context->chapterStyle(text, m_path, m_styleBudget));
    writer.writeEndElement();
}

QVariant EPubFragmentDocument::loadResource(int type, const QUrl &url)
{
    if (type == QTextDocument::StyleSheetResource) {
        const QByteArray sheet = m_context ? m_context->styleSheetData().value(url) : QByteArray();
        return QVariant(sheet);
    }
    if (type == QTextDocument::ImageResource && url.scheme() == QLatin1String("svgcache")) {
        const QVariant image(renderSvg(url.path(QUrl::FullyDecoded)));
        Q_EMIT loadedResource(type, url, image);
        return image;
    }
    // Stand-ins for pictures that cannot be read are drawn, not loaded.
    if (url.scheme() == QLatin1String("standin"))
        return {};
    if (url.scheme() == QLatin1String("data")) {
        const QVariant data(decodeDataUrl(url));
        addResource(type, url, data);
        Q_EMIT loadedResource(type, url, data);
        return data;
    }
    const EPubContainer *container = m_context ? m_context->container() : nullptr;
    const std::shared_ptr<QIODevice> device
        = container ? container->getFile(url.path(QUrl::FullyDecoded)) : nullptr;
    if (!device) {
        LOG_WARNING(lcEpubFragment, "loadResource({}, {}): failed to get io device...", type,
                    url.toString(QUrl::RemoveQuery));
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    const QVariant data(pefs::readUpTo(*device, EPubContainer::MaxFileBytes));
    Q_EMIT loadedResource(type, url, data);
    addResource(type, url, data);
    LOG_DEBUG(lcEpubFragment, "loadResource({}, {}): loaded resource for '{}' in {:.3f}ms", type,
              url.toString(QUrl::RemoveQuery), m_path, timer.nsecsElapsed() / 1e6);
    return data;
}

/*
 * Holds copied scene items or copied text with an optional image, and mirrors the text to the
 * system clipboard while synchronisation is on. setItems and setText each empty the other's store.
 * Copying goes out at once in setText, but pasting is lazy: a foreign change only raises
 * textChanged, and the content is fetched and decoded when text() is called. takeOver then chooses
 * between picture and text, with findImage trying files, raw formats and inline HTML images in
 * turn.
 */
#include "ui/clipboard.h"

#include "ui/clipboardimage.h"

#include "shared/log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

Q_LOGGING_CATEGORY(lcClipboard, "qz.clipboard", QtInfoMsg)

Clipboard::Clipboard(std::unique_ptr<ClipboardHtml> html, QObject *parent)
    : QObject(parent), m_html(std::move(html))
{
    // Direct: lastCopiedType is up to date when setItems or setText returns.
    connect(
        this, &Clipboard::itemsChanged, this, [this] { setLastCopiedType(Items); },
        Qt::DirectConnection);
    connect(
        this, &Clipboard::textChanged, this, [this] { setLastCopiedType(Text); },
        Qt::DirectConnection);
}

Clipboard::~Clipboard() = default;

// An image alone counts as content, and so do paragraphs without plain text.
bool Clipboard::isEmpty(const SceneClipboardText &text)
{
    return text.text.isEmpty() && text.container.paragraphs.empty() && text.image.isNull();
}

void Clipboard::setItems(const QList<std::shared_ptr<SceneItem>> &items)
{
    LOG_DEBUG(lcClipboard, "setItems");
    // Compares the shared pointers, so the same items in the same order do nothing even if their
    // contents have changed.
    if (items == m_items)
        return;
    // The text is dropped and announced first, so that itemsChanged comes last and leaves
    // lastCopiedType at Items.
    if (!isEmpty(m_text)) {
        m_text = SceneClipboardText();
        Q_EMIT textChanged();
    }
    m_items = items;
    Q_EMIT itemsChanged();
}

void Clipboard::clearItems()
{
    LOG_DEBUG(lcClipboard, "clearItems");
    if (m_items.isEmpty())
        return;
    m_items.clear();
    Q_EMIT itemsChanged();
}

void Clipboard::setText(const SceneClipboardText &text)
{
    LOG_DEBUG(lcClipboard, "setText");
    // The mirror of setItems: textChanged has to come last for lastCopiedType to end at Text.
    if (!m_items.isEmpty()) {
        m_items.clear();
        Q_EMIT itemsChanged();
    }
    m_text = text;
    Q_EMIT textChanged();
    if (!m_systemSync)
        return;
    // setMimeData takes ownership of this object. HTML and plain text are both offered when
    // present, the image is not; resetText thus hands over an object without formats.
    auto *mime = new QMimeData;
    if (!m_text.container.paragraphs.empty()) {
        LOG_DEBUG(lcClipboard, "- text/html");
        mime->setHtml(m_html->exportHtml(m_text.container));
    }
    if (!m_text.text.isEmpty()) {
        LOG_DEBUG(lcClipboard, "- text/plain");
        mime->setText(m_text.text);
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

void Clipboard::resetText()
{
    setText(SceneClipboardText());
}

QString Clipboard::textString() const
{
    return m_text.text.isEmpty() ? QString() : m_text.text;
}

void Clipboard::setTextFromString(const QString &string)
{
    SceneClipboardText text;
    text.text = string;
    setText(text);
}

bool Clipboard::hasText() const
{
    // Without synchronisation the stored content answers; otherwise the offered formats do, and
    // nothing is decoded, so text() may still find no usable picture behind an image format or a
    // URL.
    if (!m_systemSync)
        return !isEmpty(m_text);
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime)
        return false;
    if (mime->hasHtml() || mime->hasText())
        return true;
    if (!m_imagePastingEnabled)
        return false;
    if (mime->hasImage() || mime->hasUrls())
        return true;
    const QStringList formats = mime->formats();
    return std::any_of(formats.begin(), formats.end(), [](const QString &format) {
        return format.startsWith(QLatin1String("image/"));
    });
}

SceneClipboardText Clipboard::text()
{
    // This may replace m_text and emit textChanged before the call returns.
    if (m_systemSync)
        transferDataFromSystemClipboard();
    return m_text;
}

void Clipboard::setLastCopiedType(LastCopy type)
{
    if (type == m_lastCopiedType)
        return;
    m_lastCopiedType = type;
    Q_EMIT lastCopiedTypeChanged();
}

void Clipboard::setImagePastingEnabled(bool enabled)
{
    if (enabled == m_imagePastingEnabled)
        return;
    m_imagePastingEnabled = enabled;
    Q_EMIT imagePastingEnabledChanged();
}

void Clipboard::setSystemClipboardSyncEnabled(bool enabled)
{
    if (enabled == m_systemSync)
        return;
    m_systemSync = enabled;
    if (enabled) {
        // The handle is kept so that switching off removes just this connection. Switching on
        // transfers nothing by itself; the next text() does.
        m_systemConnection = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                                     &Clipboard::systemClipboardDataChanged);
    } else {
        disconnect(m_systemConnection);
    }
}

void Clipboard::systemClipboardDataChanged()
{
    LOG_DEBUG(lcClipboard, "system clipboard changed ");
    // setText has already emitted textChanged for the program's own data, so only foreign changes
    // are announced here, without reading them.
    if (!QGuiApplication::clipboard()->ownsClipboard())
        Q_EMIT textChanged();
}

// Returns the first image that decodes and reports its origin in the two flags. Both stay false
// for a raw format, which leaves the choice between picture and text to the other signs in
// takeOver.
QImage Clipboard::findImage(const QMimeData &mime, bool &fromFile, bool &fromHtml) const
{
    fromFile = false;
    fromHtml = false;
    if (!m_imagePastingEnabled)
        return {};
    if (mime.hasUrls()) {
        for (const QUrl &url : mime.urls()) {
            if (!url.isLocalFile())
                continue;
            QImage image = clipboardimage::decodeFile(url.toLocalFile());
            if (!image.isNull()) {
                LOG_DEBUG(lcClipboard, "clipboard image source: file-url");
                fromFile = true;
                return image;
            }
        }
    }
    // The platform's own decoded image (QMimeData::imageData) is not used: it decodes
    // whatever another application offers without a bound. The raw formats go through the
    // bounded decoder instead, "image/" ones first.
    const QStringList formats = mime.formats();
    // The second pass tries the remaining formats except text/ ones and those naming html, which
    // keeps markup away from the decoder. Of text/html, application/x-demo and image/png,
    // image/png is tried first, then application/x-demo.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString &format : formats) {
            const bool imageFormat = format.startsWith(QLatin1String("image/"));
            const bool candidate = pass == 0
                ? imageFormat
                : !imageFormat && !format.startsWith(QLatin1String("text/"))
                    && !format.contains(QLatin1String("html"), Qt::CaseInsensitive);
            if (!candidate)
                continue;
            const QByteArray data = mime.data(format);
            if (data.isEmpty())
                continue;
            QImage image = clipboardimage::decode(data);
            if (!image.isNull()) {
                LOG_DEBUG(lcClipboard, "clipboard image source: direct-image");
                return image;
            }
        }
    }
    if (mime.hasHtml()) {
        QImage image = clipboardimage::fromHtml(mime.html());
        if (!image.isNull()) {
            fromHtml = true;
            return image;
        }
    }
    return {};
}

void Clipboard::transferDataFromSystemClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // While the program owns the clipboard, m_text already is what it put there.
    if (!clipboard || clipboard->ownsClipboard())
        return;
    if (const QMimeData *mime = clipboard->mimeData(QClipboard::Clipboard))
        takeOver(*mime);
}

void Clipboard::takeOver(const QMimeData &mimeData)
{
    const QMimeData *mime = &mimeData;
    LOG_DEBUG(lcClipboard,
              "transferDataFromSystemClipboard: hasHtml={} hasText={} hasImage={} hasUrls={}",
              mime->hasHtml(), mime->hasText(), mime->hasImage(), mime->hasUrls());
    SceneClipboardText content;
    bool fromFile = false;
    bool fromHtml = false;
    const QImage image = findImage(*mime, fromFile, fromHtml);
    const QString plain = mime->hasText() ? mime->text() : QString();
    // Signs that the text merely accompanies a picture: URLs, an image with HTML but no plain
    // text, or a web address as plain text beside HTML with an img tag.
    const bool suggestsImage = mime->hasUrls()
        || (mime->hasImage() && mime->hasHtml() && !mime->hasText())
        || (mime->hasText() && mime->hasHtml()
            && (plain.trimmed().startsWith(QLatin1String("http://"))
                || plain.trimmed().startsWith(QLatin1String("https://")))
            && mime->html().contains(QLatin1String("<img"), Qt::CaseInsensitive));
    // A sign counts only if an image was decoded. A table range offered as image/png, HTML and the
    // plain text 12 sets no flag and shows no sign, so it is taken as text.
    const bool preferImage = !image.isNull() && (fromFile || fromHtml || suggestsImage);
    LOG_DEBUG(lcClipboard, "clipboard preferImage={}", preferImage);
    if (!preferImage) {
        if (mime->hasHtml()) {
            const QString html = mime->html();
            // What this program exported itself: the stored content is richer.
            if (html == m_html->exportHtml(m_text.container))
                return;
            content.container = m_html->parseHtml(html, 1);
        }
        if (mime->hasText())
            content.text = plain;
    }
    // Stored even when the text was preferred, so the content can carry both.
    content.image = image;
    if (isEmpty(content)) {
        LOG_WARNING(lcClipboard, "empty clipboard content, ignore");
        return;
    }
    m_text = content;
    Q_EMIT textChanged();
}

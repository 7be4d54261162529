/*
 * Decodes pictures from bytes, a file or an inline HTML image under limits for encoded size, side
 * length and pixel count. decode and decodeFile check the encoded size and share one reader
 * function; fromHtml unpacks Base64 and goes on through decode, so the same bounds apply there. A
 * null image stands for refusal and failure alike.
 */
#include "ui/clipboardimage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

namespace clipboardimage {

namespace {

QImage clipboardImageRead(QIODevice *device, const Limits &limits)
{
    QImageReader reader(device);
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    // Formats that declare no size up front are refused: the bound has to hold before
    // decoding starts.
    if (!declared.isValid() || declared.width() > limits.maxSide
        || declared.height() > limits.maxSide
        || qint64(declared.width()) * declared.height() > limits.maxPixels)
        return {};
    // The reader counts in megabytes: at four bytes a pixel, a limit of 40,000,000 pixels gives
    // 152 after rounding down, and 153 with the one added.
    reader.setAllocationLimit(int(limits.maxPixels * 4 / (1024 * 1024)) + 1);
    return reader.read();
}

} // namespace

QImage decode(const QByteArray &data, const Limits &limits)
{
    if (data.isEmpty() || data.size() > limits.maxEncodedBytes)
        return {};
    // QBuffer wants a non-const array that outlives it; this copy shares the bytes.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return clipboardImageRead(&buffer, limits);
}

QImage decodeFile(const QString &path, const Limits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limits.maxEncodedBytes)
        return {};
    return clipboardImageRead(&file, limits);
}

QImage fromHtml(const QString &html, const Limits &limits)
{
    static const QRegularExpression tag(
        QStringLiteral("<img[^>]*src\\s*=\\s*[\"']data:image/[^;\"']+;base64,([^\"']+)[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Only the first inline image is tried, even if it then fails to decode.
    const QRegularExpressionMatch match = tag.match(html);
    if (!match.hasMatch())
        return {};
    QString payload = match.captured(1);
    // Line breaks inside the payload would otherwise count towards its size.
    payload.remove(whitespace);
    // Base64 grows data by a third: a payload beyond the byte limit is refused undecoded.
    if (qint64(payload.size()) * 3 / 4 > limits.maxEncodedBytes)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1());
    if (!decoded)
        return {};
    return decode(*decoded, limits);
}

} // namespace clipboardimage

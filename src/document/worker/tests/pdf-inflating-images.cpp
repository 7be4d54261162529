#include "pdf-inflating-images.h"

#include "pdf-builder.h"

#include <zlib.h>

namespace pdftest {
namespace {

// head, then unit count times, then tail.
struct Periodic
{
    QByteArray head;
    QByteArray unit;
    qint64 count = 0;
    QByteArray tail;
};

// A deflate stream without zlib's header. After Z_FULL_FLUSH the segment ends on a byte
// boundary and refers to nothing before it, so that copies of it follow each other as
// valid blocks of one stream; after Z_FINISH it ends the stream.
QByteArray rawDeflate(const QByteArray &data, int flush)
{
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, flush);
    out.truncate(out.size() - qsizetype(stream.avail_out));
    deflateEnd(&stream);
    return out;
}

uLong adlerOf(const QByteArray &bytes)
{
    return adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.constData()),
                   uInt(bytes.size()));
}

// Of the whole periodic text, from the unit's by doubling.
uLong adlerOf(const Periodic &text)
{
    uLong repeated = adler32(0, nullptr, 0);
    uLong power = adlerOf(text.unit);
    qint64 powerLength = text.unit.size();
    for (qint64 left = text.count; left > 0; left >>= 1) {
        if (left & 1)
            repeated = adler32_combine64(repeated, power, powerLength);
        power = adler32_combine64(power, power, powerLength);
        powerLength *= 2;
    }
    const uLong head = adlerOf(text.head);
    const uLong body = adler32_combine64(head, repeated, text.unit.size() * text.count);
    return adler32_combine64(body, adlerOf(text.tail), text.tail.size());
}

// The zlib stream of the text, periodic itself: each of its units is the compressed form
// of `perSegment` units of the text.
Periodic zlibOf(const Periodic &text, qint64 perSegment)
{
    Periodic out;
    out.head = QByteArray("\x78\xDA", 2);
    if (!text.head.isEmpty())
        out.head += rawDeflate(text.head, Z_FULL_FLUSH);
    out.unit = rawDeflate(text.unit.repeated(perSegment), Z_FULL_FLUSH);
    out.count = text.count / perSegment;
    out.tail = rawDeflate(text.unit.repeated(text.count % perSegment) + text.tail, Z_FINISH);
    const uLong adler = adlerOf(text);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.tail += char((adler >> shift) & 0xFF);
    return out;
}

QByteArray flatten(const Periodic &text)
{
    return text.head + text.unit.repeated(text.count) + text.tail;
}

// Black: no ink of the three colours and all of the black, or the painting bit of a mask.
QByteArray pixelBytes(InflatingImage::Kind kind)
{
    switch (kind) {
    case InflatingImage::Cmyk16:
        return QByteArray(6, '\0') + QByteArray(2, '\xFF');
    case InflatingImage::Grey:
    case InflatingImage::Stencil:
        break;
    }
    return QByteArray(1, '\0');
}

// Twice compressed samples of `size` bytes, all made of `pixel` repeated.
QByteArray twiceFlated(const QByteArray &pixel, qint64 size)
{
    constexpr qint64 UnitBytes = 1 << 16;
    Periodic samples;
    samples.unit = pixel.repeated(UnitBytes / pixel.size());
    samples.count = size / UnitBytes;
    samples.tail = samples.unit.left(size % UnitBytes);
    return flatten(zlibOf(zlibOf(samples, 16), 1024));
}

QByteArray imageDictionary(int width, int height, const QByteArray &colour)
{
    return "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
        + QByteArray::number(height) + ' ' + colour + " /Filter [/FlateDecode /FlateDecode]";
}

} // namespace

qint64 inflatedBytes(const InflatingImage &image)
{
    const int bits = image.kind == InflatingImage::Cmyk16 ? 64
        : image.kind == InflatingImage::Grey              ? 8
                                                          : 1;
    return (qint64(image.width) * bits + 7) / 8 * image.height;
}

QByteArray inflatingImagesDocument(const std::vector<InflatingImage> &images)
{
    PdfBuilder builder;
    PageContent page;
    int index = 0;
    for (const InflatingImage &image : images) {
        QByteArray colour;
        switch (image.kind) {
        case InflatingImage::Grey:
            colour = "/ColorSpace /DeviceGray /BitsPerComponent 8";
            break;
        case InflatingImage::Cmyk16:
            colour = "/ColorSpace /DeviceCMYK /BitsPerComponent 16";
            break;
        case InflatingImage::Stencil:
            colour = "/ImageMask true /BitsPerComponent 1";
            break;
        }
        if (image.softMaskWidth > 0) {
            const InflatingImage mask {image.softMaskWidth, image.softMaskHeight};
            const int softMask
                = builder.addStream(imageDictionary(mask.width, mask.height,
                                                    "/ColorSpace /DeviceGray /BitsPerComponent 8")
                                        + " >>",
                                    twiceFlated(QByteArray(1, '\xFF'), inflatedBytes(mask)));
            colour += " /SMask " + ref(softMask);
        }
        const int object
            = builder.addStream(imageDictionary(image.width, image.height, colour) + " >>",
                                twiceFlated(pixelBytes(image.kind), inflatedBytes(image)));
        const QByteArray name = "/Im" + QByteArray::number(++index);
        page.xobjects += name + ' ' + ref(object) + ' ';
        page.content += imageAt(name, page.mediaBox);
    }
    builder.addPage(page);
    return builder.build();
}

} // namespace pdftest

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

// `size` bytes of `piece` repeated, then `tail`, compressed twice.
QByteArray twiceFlated(const QByteArray &piece, qint64 size, const QByteArray &tail = {})
{
    constexpr qint64 UnitBytes = 1 << 16;
    Periodic text;
    text.unit = piece.repeated(UnitBytes / piece.size());
    text.count = size / UnitBytes;
    text.tail = text.unit.left(size % UnitBytes) + tail;
    return flatten(zlibOf(zlibOf(text, 16), 1024));
}

QByteArray bigEndian(quint64 value, int bytes)
{
    QByteArray out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
    return out;
}

QByteArray markerSegment(quint16 marker, const QByteArray &body)
{
    return bigEndian(marker, 2) + bigEndian(quint64(body.size()) + 2, 2) + body;
}

QByteArray box(const char *type, const QByteArray &body)
{
    return bigEndian(quint64(body.size()) + 8, 4) + QByteArray(type, 4) + body;
}

// One tile of the whole size, eight bits a component, five levels of the 9-7 wavelet, and a
// tile part of a few empty bytes.
QByteArray codestream(int width, int height, int components)
{
    QByteArray siz = bigEndian(0, 2) + bigEndian(width, 4) + bigEndian(height, 4) + bigEndian(0, 8)
        + bigEndian(width, 4) + bigEndian(height, 4) + bigEndian(0, 8) + bigEndian(components, 2);
    for (int i = 0; i < components; ++i)
        siz += QByteArray("\x07\x01\x01", 3);
    return QByteArray("\xFF\x4F", 2) + markerSegment(0xFF51, siz)
        + markerSegment(0xFF52, QByteArray("\x00\x00\x00\x01\x00\x05\x04\x04\x00\x00", 10))
        + markerSegment(0xFF5C, '\x40' + QByteArray(16, '\x48'))
        + markerSegment(0xFF90, bigEndian(0, 2) + bigEndian(0, 4) + QByteArray("\x00\x01", 2))
        + QByteArray("\xFF\x93", 2) + QByteArray(8, '\0') + QByteArray("\xFF\xD9", 2);
}

QByteArray jp2File(const ClaimingPicture &picture, const QByteArray &before)
{
    const QByteArray signature("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12);
    const QByteArray imageHeader = bigEndian(picture.height, 4) + bigEndian(picture.width, 4)
        + bigEndian(picture.components, 2) + QByteArray("\x07\x07\x00\x00", 4);
    const QByteArray colour
        = QByteArray("\x01\x00\x00", 3) + bigEndian(picture.components == 3 ? 16 : 17, 4);
    return signature + box("ftyp", QByteArray("jp2 \0\0\0\0jp2 ", 12)) + before
        + box("jp2h", box("ihdr", imageHeader) + box("colr", colour))
        + box("jp2c", codestream(picture.width, picture.height, picture.components));
}

QByteArray imageDictionary(int width, int height, const QByteArray &colour)
{
    return "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
        + QByteArray::number(height) + ' ' + colour + " /Filter [/FlateDecode /FlateDecode]";
}

} // namespace

QByteArray claimingPictureDocument(const ClaimingPicture &picture)
{
    PdfBuilder builder;
    QByteArray data;
    QByteArray filter = "/JPXDecode";
    switch (picture.coding) {
    case ClaimingPicture::Codestream:
        data = codestream(picture.width, picture.height, picture.components);
        break;
    case ClaimingPicture::Jp2:
        data = jp2File(picture, QByteArray());
        break;
    case ClaimingPicture::Jp2WithHeaderFarIn:
        // zlib's stream, without the length Qt puts before it.
        data = qCompress(jp2File(picture, box("xml ", QByteArray(3 << 20, ' '))), 9).mid(4);
        filter = "[/FlateDecode /JPXDecode]";
        break;
    }
    const QByteArray colour = picture.components == 3 ? "/DeviceRGB" : "/DeviceGray";
    const int claiming = builder.addStream(
        "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(picture.width)
            + " /Height " + QByteArray::number(picture.height) + " /ColorSpace " + colour
            + " /BitsPerComponent 8 /Filter " + filter + " >>",
        data);
    int drawn = claiming;
    if (picture.asSoftMask)
        drawn = builder.addStream("<< /Type /XObject /Subtype /Image /Width 20 /Height 10 "
                                  "/ColorSpace /DeviceGray /BitsPerComponent 8 /SMask "
                                      + ref(claiming) + " >>",
                                  QByteArray(200, '\0'));
    PageContent page;
    page.content = textAt(72, 760, 24, "Harbour words") + imageAt("/Im1", QRectF(0, 421, 595, 300));
    page.xobjects = "/Im1 " + ref(drawn);
    builder.addPage(page);
    return builder.build();
}

QByteArray blankContentDocument(qint64 blanks)
{
    PdfBuilder builder;
    const int content = builder.addStream(
        "<< /Filter [/FlateDecode /FlateDecode] >>",
        twiceFlated(QByteArrayLiteral("  \n \n \r\n"), blanks, "\n0 0 100 100 re f\n"));
    const int root = builder.reserve();
    const int page = builder.add("<< /Type /Page /Parent " + ref(root)
                                 + " /MediaBox [0 0 595 842] /Contents " + ref(content) + " >>");
    builder.set(root, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    builder.setPagesRoot(root);
    return builder.build();
}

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

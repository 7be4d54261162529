/*
 * Writes small PDF files in memory, encrypted if asked, and the content stream pieces for their
 * pages. PdfBuilder collects object bodies by number, with strings and stream data held in them as
 * hex between marker bytes. build() works on a copy, adds the page tree and catalogue, and passes
 * each body through objectBytes, which turns the marked runs into their final bytes and adds
 * stream lengths. The offsets noted on the way become the cross-reference table. Since encryption
 * happens only in build(), encrypt() may be called before or after the objects it covers.
 */
#include "pdf-builder.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>

namespace pdftest {
namespace {

// Fixed notation, because PDF numbers have no exponent form: 595 comes out as 595.000 and 1e15 as
// 1000000000000000.000.
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 3);
}

QByteArray colourOperands(const QColor &colour)
{
    return number(colour.redF()) + ' ' + number(colour.greenF()) + ' ' + number(colour.blueF());
}

// The standard security handler's padding of passwords.
const QByteArray &padding()
{
    static const QByteArray bytes
        = QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
    return bytes;
}

// The result is 32 bytes long: a password of three bytes is followed by the first 29 of the
// padding, an empty one gives the padding itself, and a longer one is cut.
QByteArray padded(const QByteArray &password)
{
    return (password + padding()).left(32);
}

// The same call encrypts and decrypts. The key must not be empty, as its size is the divisor in
// the index below.
QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    std::array<unsigned char, 256> state {};
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(state[i], state[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        out[n] = static_cast<char>(data[n] ^ state[(state[i] + state[j]) & 0xFF]);
    }
    return out;
}

QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// Strings are kept as markers until the object they stand in is written, since an encrypted
// string depends on its object's number.
const char StringMark = '\x01';

} // namespace

QByteArray ref(int object)
{
    return QByteArray::number(object) + " 0 R";
}

QByteArray textAt(double x, double y, double size, const QByteArray &text, const QColor &colour)
{
    QByteArray escaped = text;
    // Backslashes go first: done after the brackets, this step would double the ones just put in
    // front of them. "(a)" becomes "\(a\)".
    escaped.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return "BT /F1 " + number(size) + " Tf " + colourOperands(colour) + " rg " + number(x) + ' '
        + number(y) + " Td (" + escaped + ") Tj ET\n";
}

QByteArray turnedTextAt(double x, double y, double size, const QByteArray &text)
{
    return "BT /F1 " + number(size) + " Tf 0 g 0 1 -1 0 " + number(x) + ' ' + number(y) + " Tm ("
        + text + ") Tj ET\n";
}

QByteArray filledRect(const QRectF &rect, const QColor &colour)
{
    return colourOperands(colour) + " rg " + number(rect.x()) + ' ' + number(rect.y()) + ' '
        + number(rect.width()) + ' ' + number(rect.height()) + " re f\n";
}

QByteArray imageAt(const QByteArray &name, const QRectF &rect)
{
    // PDF draws an image into the unit square, so the matrix stretches that square to the
    // rectangle. The q and Q around it keep the matrix from reaching whatever is drawn next.
    return "q " + number(rect.width()) + " 0 0 " + number(rect.height()) + ' ' + number(rect.x())
        + ' ' + number(rect.y()) + " cm " + name + " Do Q\n";
}

int PdfBuilder::reserve()
{
    return m_next++;
}

void PdfBuilder::set(int number, const QByteArray &body)
{
    m_objects.insert(number, body);
}

int PdfBuilder::add(const QByteArray &body)
{
    const int number = reserve();
    set(number, body);
    return number;
}

int PdfBuilder::addStream(const QByteArray &dictionary, const QByteArray &data)
{
    // The stream's bytes go through the string markers too, so that encryption reaches them;
    // /Length is fixed after encryption in objectBytes.
    return add(dictionary + "\nstream\n" + string(data) + "\nendstream");
}

int PdfBuilder::addImage(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray data;
    // Copied row by row because QImage pads its lines to four bytes: a picture three pixels wide
    // has 9 bytes of colour in a line of 12, and the padding must not get into the stream.
    for (int y = 0; y < rgb.height(); ++y)
        data.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    return addStream("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width())
                         + " /Height " + QByteArray::number(rgb.height())
                         + " /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                     data);
}

int PdfBuilder::addPage(const PageContent &page)
{
    // The root's number is taken with the first page, as a page names its parent, while the root's
    // body waits for build(). In a new builder the first page therefore gives root 1, content 2
    // and page 3.
    if (m_pagesRoot == 0)
        m_pagesRoot = reserve();
    const auto box = [](const QRectF &rect) {
        // A PDF box is two corners, not a corner and a size. Since y runs upwards in PDF, QRectF's
        // bottom() is the upper edge here.
        return '[' + number(rect.left()) + ' ' + number(rect.top()) + ' ' + number(rect.right())
            + ' ' + number(rect.bottom()) + ']';
    };
    const int content = addStream("<< >>", page.content);
    QByteArray dictionary
        = "<< /Type /Page /Parent " + ref(m_pagesRoot) + " /MediaBox " + box(page.mediaBox);
    if (page.cropBox)
        dictionary += " /CropBox " + box(*page.cropBox);
    if (page.rotate != 0)
        dictionary += " /Rotate " + QByteArray::number(page.rotate);
    if (!page.entries.isEmpty())
        dictionary += ' ' + page.entries;
    dictionary += " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                  "/Helvetica /Encoding /WinAnsiEncoding >> >>";
    if (!page.xobjects.isEmpty())
        dictionary += " /XObject << " + page.xobjects + " >>";
    dictionary += " >> /Contents " + ref(content);
    if (!page.annotations.isEmpty()) {
        dictionary += " /Annots [";
        for (int annotation : page.annotations)
            dictionary += ' ' + ref(annotation);
        dictionary += " ]";
    }
    const int object = add(dictionary + " >>");
    m_pages.append(object);
    return object;
}

QByteArray PdfBuilder::string(const QByteArray &bytes)
{
    // Hex keeps the marker byte and the stream keywords out of the data, so objectBytes can search
    // a body without being misled by its contents.
    return StringMark + bytes.toHex() + StringMark;
}

QByteArray PdfBuilder::textString(const QString &text)
{
    bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
        return string(text.toLatin1());
    QByteArray utf16("\xFE\xFF", 2);
    for (QChar c : text) {
        utf16.append(static_cast<char>(c.unicode() >> 8));
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return string(utf16);
}

void PdfBuilder::setInfo(const QString &title, const QString &author)
{
    m_info = add("<< /Title " + textString(title) + " /Author " + textString(author) + " >>");
}

void PdfBuilder::encrypt(const QByteArray &userPassword, const QByteArray &ownerPassword)
{
    m_fileId = md5("corvantine test file");
    // The owner entry is the padded user password encrypted under a key made from the owner's. It
    // comes first because the file key below is hashed from it.
    const QByteArray owner = rc4(md5(padded(ownerPassword)).left(5), padded(userPassword));
    const qint32 permissions = -4;
    // The permissions enter the hash low byte first, FC FF FF FF for -4, and must agree with the
    // /P written below, or a reader would derive another key.
    QByteArray p(4, 0);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((permissions >> (8 * i)) & 0xFF);
    m_key = md5(padded(userPassword) + owner + p + m_fileId).left(5);
    const QByteArray user = rc4(m_key, padding());
    m_encrypt = reserve();
    // Written as is: the encryption dictionary's own strings are not encrypted.
    m_objects.insert(m_encrypt,
                     "<< /Filter /Standard /V 1 /R 2 /O <" + owner.toHex() + "> /U <" + user.toHex()
                         + "> /P -4 >>");
}

QByteArray PdfBuilder::objectBytes(int object) const
{
    QByteArray body = m_objects.value(object);
    QByteArray key;
    if (!m_key.isEmpty() && object != m_encrypt) {
        // Each object has its own key, hashed from the 5 bytes of the file key, 3 of the object
        // number, low byte first, and 2 zero bytes for the generation. The 10 bytes kept are the
        // file key's length plus 5.
        QByteArray salt = m_key;
        salt.append(static_cast<char>(object & 0xFF));
        salt.append(static_cast<char>((object >> 8) & 0xFF));
        salt.append(static_cast<char>((object >> 16) & 0xFF));
        salt.append(2, 0);
        key = md5(salt).left(10);
    }
    const bool isStream = body.contains("\nstream\n");
    QByteArray out;
    qsizetype at = 0;
    while (true) {
        const qsizetype open = body.indexOf(StringMark, at);
        if (open < 0)
            break;
        const qsizetype close = body.indexOf(StringMark, open + 1);
        out += body.mid(at, open - at);
        QByteArray bytes = QByteArray::fromHex(body.mid(open + 1, close - open - 1));
        if (!key.isEmpty())
            bytes = rc4(key, bytes);
        // A marked run right after the stream keyword is written raw; elsewhere it becomes a hex
        // string in angle brackets.
        const bool streamData = isStream && out.endsWith("\nstream\n");
        out += streamData ? bytes : '<' + bytes.toHex() + '>';
        at = close + 1;
    }
    out += body.mid(at);
    if (isStream) {
        // The 8 is the length of "\nstream\n". The length is measured on the finished bytes, not
        // on the hex, and goes in before the first ">>", so a dictionary given to addStream should
        // hold no other dictionary.
        const qsizetype start = out.indexOf("\nstream\n") + 8;
        const qsizetype end = out.lastIndexOf("\nendstream");
        const QByteArray length = " /Length " + QByteArray::number(end - start);
        out.insert(out.indexOf(">>"), length);
    }
    return out;
}

QByteArray PdfBuilder::build() const
{
    // Working on a copy keeps build() const and repeatable: the root and catalogue added below do
    // not pile up in the builder.
    PdfBuilder self = *this;
    if (self.m_ownPagesRoot) {
        self.m_pagesRoot = *self.m_ownPagesRoot;
    } else {
        if (self.m_pagesRoot == 0)
            self.m_pagesRoot = self.reserve();
        QByteArray kids;
        for (int page : self.m_pages)
            kids += ' ' + ref(page);
        const int count = self.m_countOverride.value_or(static_cast<int>(self.m_pages.size()));
        self.set(self.m_pagesRoot,
                 "<< /Type /Pages /Kids [" + kids + " ] /Count " + QByteArray::number(count)
                     + " >>");
    }
    QByteArray catalog = "<< /Type /Catalog /Pages " + ref(self.m_pagesRoot);
    if (self.m_outlines)
        catalog += " /Outlines " + ref(*self.m_outlines);
    // The catalogue takes the last number. The offsets list below is sized by m_next, so no object
    // may be added after this.
    const int root = self.add(catalog + " >>");

    QByteArray file = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets(self.m_next, 0);
    for (auto it = self.m_objects.constBegin(); it != self.m_objects.constEnd(); ++it) {
        offsets[it.key()] = file.size();
        file += QByteArray::number(it.key()) + " 0 obj\n" + self.objectBytes(it.key())
            + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    file += "xref\n0 " + QByteArray::number(self.m_next) + "\n0000000000 65535 f \n";
    // An entry is 20 bytes, ten digits of offset and ten more characters. A number that was
    // reserved but not set is listed as free, which keeps the entries after it in their places.
    for (int object = 1; object < self.m_next; ++object) {
        if (self.m_objects.contains(object))
            file += QByteArray::number(offsets[object]).rightJustified(10, '0') + " 00000 n \n";
        else
            file += "0000000000 65535 f \n";
    }
    file += "trailer\n<< /Size " + QByteArray::number(self.m_next) + " /Root " + ref(root);
    if (self.m_info)
        file += " /Info " + ref(*self.m_info);
    if (self.m_encrypt)
        file += " /Encrypt " + ref(self.m_encrypt) + " /ID [<" + self.m_fileId.toHex() + "> <"
            + self.m_fileId.toHex() + ">]";
    file += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

} // namespace pdftest

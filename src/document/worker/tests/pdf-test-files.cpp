#include "pdf-test-files.h"

#include <QPainter>

namespace pdftest {
namespace {

QByteArray fitDestination(int page)
{
    return '[' + ref(page) + " /Fit]";
}

QByteArray rectArray(const QRectF &rect)
{
    return '[' + QByteArray::number(rect.left()) + ' ' + QByteArray::number(rect.top()) + ' '
        + QByteArray::number(rect.right()) + ' ' + QByteArray::number(rect.bottom()) + ']';
}

QByteArray linkAnnotation(const QRectF &rect, const QByteArray &target)
{
    return "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect " + rectArray(rect) + ' ' + target
        + " >>";
}

QByteArray uriAction(const QByteArray &uri)
{
    return "/A << /S /URI /URI " + PdfBuilder::string(uri) + " >>";
}

PageContent textPage(const QByteArray &content, int rotate = 0)
{
    PageContent page;
    page.content = content;
    page.rotate = rotate;
    return page;
}

} // namespace

QByteArray pagesOfSizes(const std::vector<QSizeF> &sizes)
{
    PdfBuilder builder;
    for (const QSizeF &size : sizes) {
        PageContent page;
        page.mediaBox = QRectF(0, 0, size.width(), size.height());
        page.content = textAt(10, 10, 10, "page");
        builder.addPage(page);
    }
    return builder.build();
}

QByteArray simpleDocument(int pages, const QString &title, const QString &author)
{
    PdfBuilder builder;
    for (int i = 0; i < pages; ++i)
        builder.addPage(textPage(textAt(72, 700, 12, "Page " + QByteArray::number(i + 1))));
    if (!title.isNull() || !author.isNull())
        builder.setInfo(title, author);
    return builder.build();
}

QByteArray nestedPagesDocument(int depth, bool pageAtEveryLevel)
{
    PdfBuilder builder;
    const int content = builder.addStream("<< >>", textAt(72, 700, 12, "Deep down"));
    const auto page = [&](int parent) {
        return builder.add("<< /Type /Page /Parent " + ref(parent)
                           + " /MediaBox [0 0 595 842] /Contents " + ref(content) + " >>");
    };
    // Levels 0 (the root) to depth - 1; the page below the last one is at `depth`.
    QList<int> levels;
    for (int level = 0; level < depth; ++level)
        levels.append(builder.reserve());
    for (int level = 0; level < depth; ++level) {
        const bool last = level == depth - 1;
        QByteArray node = "<< /Type /Pages";
        if (level > 0)
            node += " /Parent " + ref(levels[level - 1]);
        QByteArray kids;
        if (!last)
            kids += ref(levels[level + 1]);
        if (last || pageAtEveryLevel)
            kids += ' ' + ref(page(levels[level]));
        const int count = pageAtEveryLevel ? depth - level : 1;
        builder.set(levels[level],
                    node + " /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    }
    builder.setPagesRoot(levels.first());
    return builder.build();
}

QByteArray nestedFormsDocument(int depth, int fan)
{
    PdfBuilder builder;
    QList<int> forms;
    for (int level = 0; level < depth; ++level)
        forms.append(builder.reserve());
    for (int level = 0; level < depth; ++level) {
        QByteArray content;
        QByteArray resources = "<< >>";
        if (level == depth - 1) {
            content = "0 0 1 1 re f";
        } else {
            for (int i = 0; i < fan; ++i)
                content += "q 0.5 0 0 0.5 " + QByteArray::number(i) + " " + QByteArray::number(i)
                    + " cm /F Do Q\n";
            resources = "<< /XObject << /F " + ref(forms[level + 1]) + " >> >>";
        }
        builder.set(forms[level],
                    "<< /Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources " + resources
                        + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n"
                        + content + "\nendstream");
    }
    PageContent page;
    page.content = "/F Do";
    page.xobjects = "/F " + ref(forms.first());
    builder.addPage(page);
    return builder.build();
}

QByteArray longContentDocument(int operators, int repeats)
{
    PdfBuilder builder;
    QByteArray content;
    content.reserve(operators * 13);
    for (int i = 0; i < operators; ++i)
        content += "0 0 1 1 re f\n";
    // zlib's stream, without the length Qt puts before it.
    const QByteArray packed = qCompress(content, 9).mid(4);
    const int stream = builder.addStream("<< /Filter /FlateDecode >>", packed);
    QByteArray list;
    for (int i = 0; i < repeats; ++i)
        list += ref(stream) + ' ';
    const int root = builder.reserve();
    const int page = builder.add("<< /Type /Page /Parent " + ref(root)
                                 + " /MediaBox [0 0 595 842] /Contents [" + list + "] >>");
    builder.set(root, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    builder.setPagesRoot(root);
    return builder.build();
}

QByteArray singlePage(const QByteArray &content, const QByteArray &xobjects)
{
    PdfBuilder builder;
    PageContent page = textPage(content);
    page.xobjects = xobjects;
    builder.addPage(page);
    return builder.build();
}

QByteArray searchDocument()
{
    PdfBuilder builder;
    const QByteArray first
        = textAt(SearchLeft, SearchFirstBaseline, SearchTextSize, "The cat and THE dog")
        + textAt(SearchLeft, SearchSecondBaseline, SearchTextSize, "another cat");
    builder.addPage(textPage(first));
    builder.addPage(
        textPage(textAt(SearchLeft, SearchFirstBaseline, SearchTextSize, "a black cat")
                 + textAt(SearchLeft, SearchSecondBaseline, SearchTextSize, "sat down")));
    builder.addPage(textPage(textAt(SearchLeft, A4Height + 8, SearchTextSize, "abc")
                             + textAt(SearchLeft, SearchFirstBaseline, SearchTextSize, "def")));
    builder.addPage(textPage(textAt(SearchLeft, A4Height + 50, SearchTextSize, "xyz")));
    builder.addPage(textPage(
        turnedTextAt(SearchTurnedFirstLine, SearchLeft, SearchTextSize, "The cat and THE dog")
            + turnedTextAt(SearchTurnedFirstLine + 20, SearchLeft, SearchTextSize, "another cat"),
        90));
    builder.addPage(textPage(QByteArray()));
    return builder.build();
}

QByteArray linkDocument()
{
    PdfBuilder builder;
    QList<int> annotations;
    for (int i = 0; i < 7; ++i)
        annotations.append(builder.reserve());
    PageContent first = textPage(textAt(72, 700, 12, "Links"));
    first.annotations = annotations;
    builder.addPage(first);
    builder.addPage(textPage(textAt(72, 700, 12, "Second")));
    builder.addPage(textPage(textAt(72, 700, 12, "Third")));
    const int second = builder.pageObject(1);
    const int third = builder.pageObject(2);

    builder.set(annotations[0],
                linkAnnotation(QRectF(72, 700, 128, 20), "/Dest " + fitDestination(third)));
    builder.set(annotations[1],
                linkAnnotation(QRectF(72, 650, 128, 20), uriAction(LinkDocumentUri)));
    builder.set(annotations[2],
                linkAnnotation(QRectF(72, 600, 128, 20),
                               "/Dest " + fitDestination(second) + ' ' + uriAction("https://x/")));
    builder.set(annotations[3],
                "<< /Type /Annot /Subtype /Link /Dest " + fitDestination(third) + " >>");
    builder.set(annotations[4], linkAnnotation(QRectF(72, 500, 128, 20), uriAction(QByteArray())));
    builder.set(annotations[5],
                linkAnnotation(QRectF(72, 450, 128, 20), uriAction(QByteArray(65534, 'a'))));
    builder.set(annotations[6],
                linkAnnotation(QRectF(72, 400, 128, 20),
                               "/A << /S /GoTo /D " + fitDestination(second) + " >>"));
    return builder.build();
}

QByteArray outlineDocument()
{
    PdfBuilder builder;
    for (int i = 0; i < 3; ++i)
        builder.addPage(textPage(textAt(72, 700, 12, "Chapter page")));
    const int root = builder.reserve();
    const int a = builder.reserve();
    const int a1 = builder.reserve();
    const int a2 = builder.reserve();
    const int b = builder.reserve();
    const int none = builder.reserve();
    const int untitled = builder.reserve();
    const auto title = [](const char *text) { return "/Title " + PdfBuilder::string(text); };
    builder.set(root, "<< /Type /Outlines /First " + ref(a) + " /Last " + ref(untitled) + " >>");
    builder.set(a,
                "<< " + title("A") + " /Parent " + ref(root) + " /First " + ref(a1) + " /Last "
                    + ref(a2) + " /Next " + ref(b) + " /Dest "
                    + fitDestination(builder.pageObject(0)) + " >>");
    builder.set(a1,
                "<< " + title("A1") + " /Parent " + ref(a) + " /Next " + ref(a2) + " /Dest "
                    + fitDestination(builder.pageObject(1)) + " >>");
    builder.set(a2,
                "<< " + title("A2") + " /Parent " + ref(a) + " /Prev " + ref(a1)
                    + " /A << /S /GoTo /D " + fitDestination(builder.pageObject(2)) + " >> >>");
    builder.set(b,
                "<< " + title("B") + " /Parent " + ref(root) + " /Prev " + ref(a) + " /Next "
                    + ref(none) + " /Dest " + fitDestination(builder.pageObject(2)) + " >>");
    builder.set(none,
                "<< " + title("No destination") + " /Parent " + ref(root) + " /Prev " + ref(b)
                    + " /Next " + ref(untitled) + " >>");
    builder.set(untitled,
                "<< " + title("") + " /Parent " + ref(root) + " /Prev " + ref(none) + " /Dest "
                    + fitDestination(builder.pageObject(0)) + " >>");
    builder.setOutlines(root);
    return builder.build();
}

QByteArray cyclicOutlineDocument()
{
    PdfBuilder builder;
    builder.addPage(textPage(textAt(72, 700, 12, "Circles")));
    const int root = builder.reserve();
    const int x = builder.reserve();
    const int y = builder.reserve();
    const int z = builder.reserve();
    const QByteArray dest = " /Dest " + fitDestination(builder.pageObject(0));
    builder.set(root, "<< /Type /Outlines /First " + ref(x) + " >>");
    builder.set(x, "<< /Title (X) /First " + ref(y) + " /Next " + ref(z) + dest + " >>");
    // A child that names its parent as its own child, and itself as its sibling.
    builder.set(y, "<< /Title (Y) /First " + ref(x) + " /Next " + ref(y) + dest + " >>");
    // The sibling chain leads back to its first item.
    builder.set(z, "<< /Title (Z) /Next " + ref(x) + dest + " >>");
    builder.setOutlines(root);
    return builder.build();
}

QByteArray deepOutlineDocument(int depth)
{
    PdfBuilder builder;
    builder.addPage(textPage(textAt(72, 700, 12, "Deep")));
    const int root = builder.reserve();
    std::vector<int> items(static_cast<std::size_t>(depth));
    for (int &item : items)
        item = builder.reserve();
    builder.set(root, "<< /Type /Outlines /First " + ref(items.front()) + " >>");
    for (std::size_t i = 0; i < items.size(); ++i) {
        QByteArray body = "<< /Title (level) /Dest " + fitDestination(builder.pageObject(0));
        if (i + 1 < items.size())
            body += " /First " + ref(items[i + 1]);
        builder.set(items[i], body + " >>");
    }
    builder.setOutlines(root);
    return builder.build();
}

QByteArray encryptedDocument()
{
    PdfBuilder builder;
    builder.addPage(textPage(textAt(72, 700, 12, "Secret page")));
    builder.setInfo(QStringLiteral("Locked"), QStringLiteral("Nobody"));
    builder.encrypt(EncryptedPassword, "owner-of-it");
    return builder.build();
}

QByteArray scannedPageDocument()
{
    QImage scan(150, 212, QImage::Format_RGB32);
    scan.fill(QColor(240, 240, 240));
    QPainter painter(&scan);
    for (int line = 0; line < 10; ++line)
        painter.fillRect(QRect(15, 20 + line * 16, 100 + (line % 3) * 10, 4), QColor(40, 40, 40));
    painter.end();
    PdfBuilder builder;
    const int image = builder.addImage(scan);
    PageContent page;
    page.content = imageAt("/Im1", QRectF(0, 0, A4Width, A4Height));
    page.xobjects = "/Im1 " + ref(image);
    builder.addPage(page);
    return builder.build();
}

QByteArray annotationOnlyDocument()
{
    PdfBuilder builder;
    const int annotation = builder.reserve();
    PageContent page;
    page.annotations = {annotation};
    builder.addPage(page);
    const int appearance
        = builder.addStream("<< /Type /XObject /Subtype /Form /BBox [100 100 300 300] >>",
                            "1 0 0 rg 100 100 200 200 re f");
    builder.set(annotation,
                "<< /Type /Annot /Subtype /Square /Rect [100 100 300 300] /C [1 0 0] "
                "/IC [1 0 0] /AP << /N "
                    + ref(appearance) + " >> >>");
    return builder.build();
}

QByteArray colouredTextDocument(const QColor &colour)
{
    return singlePage(textAt(72, 700, 24, "Filtered words on a line", colour)
                      + textAt(72, 660, 24, "and more of them below", colour));
}

QByteArray textOverGraphicsDocument(const QColor &textColour)
{
    return singlePage(filledRect(QRectF(60, 620, 420, 120), QColor(150, 150, 150))
                      + textAt(72, 700, 24, "Words over a grey box", textColour)
                      + textAt(72, 660, 24, "and a second line", textColour));
}

} // namespace pdftest

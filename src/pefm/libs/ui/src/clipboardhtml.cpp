#include "ui/clipboardhtml.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

// Pasted HTML comes from other applications: it may name local files or resources as images
// or style sheets, and none of them is read.
class NoResourceTextDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

QString ClipboardHtml::exportHtml(const scene::TextContainer &container) const
{
    QString html = QStringLiteral("<html><body>");
    for (const scene::TextContainer::StyledParagraph &paragraph : container.paragraphs) {
        html += QStringLiteral("<p>");
        for (const scene::TextContainer::Run &run : paragraph.runs) {
            if (const auto *text = std::get_if<scene::TextContainer::StyledText>(&run))
                html += text->text.toHtmlEscaped();
        }
        html += QStringLiteral("</p>");
    }
    html += QStringLiteral("</body></html>");
    return html;
}

scene::TextContainer ClipboardHtml::parseHtml(const QString &html, int) const
{
    NoResourceTextDocument document;
    document.setHtml(html);
    scene::TextContainer container;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        scene::TextContainer::StyledParagraph paragraph;
        const QString text = block.text();
        paragraph.length = int(text.size());
        if (!text.isEmpty())
            paragraph.runs.push_back(scene::TextContainer::StyledText {text, {}});
        container.paragraphs.push_back(std::move(paragraph));
    }
    // A document of one empty block is no content.
    if (container.paragraphs.size() == 1 && container.paragraphs.front().runs.empty())
        container.paragraphs.clear();
    return container;
}

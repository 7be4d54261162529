/*
 * Converts small Markdown files and checks the HTML, the logged warnings and the signals. A test
 * writes a file into the fixture's folder, hands its URL to a converter and reads the result back
 * at once, as the conversion is finished when the setter returns. The fixture's log capture
 * gathers warnings until clearWarnings() replaces it, so a test with several inputs must clear it
 * between them.
 */
#include "shared/markdowntohtml.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

class MarkdownToHtmlTest : public ::testing::Test
{
protected:
    QUrl writeMarkdown(const QString &name, const QByteArray &markdown)
    {
        return QUrl::fromLocalFile(m_folder.writeFile(name, markdown));
    }

    // Everything the item logs is a warning.
    std::vector<QString> warnings() const { return m_log->messages(); }
    void clearWarnings()
    {
        // One capture at a time: the old one goes first.
        m_log.reset();
        m_log = std::make_unique<qztest::CategoryLogCapture>("qz.markdowntohtml");
    }

private:
    qztest::TempDir m_folder;
    std::unique_ptr<qztest::CategoryLogCapture> m_log
        = std::make_unique<qztest::CategoryLogCapture>("qz.markdowntohtml");
};

// How often each signal fired, and with what.
struct SignalLog
{
    // The lambdas hold this object's address, so it must not be copied or moved, and the converter
    // must not signal after it is gone. Only what happens after construction is counted.
    explicit SignalLog(MarkdownToHtml &converter)
    {
        QObject::connect(&converter, &MarkdownToHtml::htmlChanged,
                         [this](const QString &html) { htmls.push_back(html); });
        QObject::connect(&converter, &MarkdownToHtml::headerStyleChanged,
                         [this](const QString &style) { headerStyles.push_back(style); });
    }
    std::vector<QString> htmls;
    std::vector<QString> headerStyles;
};

TEST_F(MarkdownToHtmlTest, ConvertsTheSupportedSubset)
{
    struct Row
    {
        const char *name;
        QByteArray markdown;
        bool skipTitle;
        QString html;
        std::vector<QString> warnings;
    };
    // Paragraphs are parted by a blank line, and the last one ends without a line break. A header
    // amid a paragraph comes out ahead of it, while the lines around it stay together: "intro" and
    // "more" share one paragraph. Four blanks of indent make one list level. "Ok." is read as a
    // list line because of its full stop, which explains its two warnings. Warnings are compared
    // in the order they were logged.
    const std::vector<Row> rows = {
        {"title", "# Title\n", false, "<h1>Title</h1>\n\n", {}},
        {"title skipped, second level kept", "# Title\n## Part\n", true, "<h2>Part</h2>\n\n", {}},
        {"seven hashes capped",
         "####### Deep\n",
         false,
         "<h6>Deep</h6>\n\n",
         {"Too many header levels. Capping to <h6>"}},
        {"hash without blank vanishes", "#Word\n", false, "", {}},
        {"hashes without text", "##\n", false, "", {"Empty header"}},
        {"paragraph lines", "one\ntwo\n\nthree", false, "<p>one<br/>two</p>\n\n<p>three</p>", {}},
        {"header inside a paragraph",
         "intro\n# Head\nmore\n",
         false,
         "<h1>Head</h1>\n\n<p>intro<br/>more</p>",
         {}},
        {"nested bullets",
         "* a\n    * b\n* c\n",
         false,
         "<ul>\n    <li>a\n    <ul>\n        <li>b</li>\n    </ul>\n    </li>\n    <li>c</li>\n"
         "</ul>\n",
         {}},
        {"numbered",
         "1. Word\n2. Next\n",
         false,
         "<ol>\n    <li>Word</li>\n    <li>Next</li>\n</ol>\n",
         {}},
        {"short sentence is a bulleted item",
         "Ok.\n",
         false,
         "<ul>\n    <li>Ok.</li>\n</ul>\n",
         {"Invalid number in ordered list", "No content on line in list"}},
        {"continuation and paragraph after the list",
         "* a\ncontinued\n\nafter\n",
         false,
         "<ul>\n    <li>a<br/>\n    continued</li>\n</ul>\n<p>after</p>",
         {}},
        {"inline formatting",
         "a **bold** _em_ `code`\n",
         false,
         "<p>a <b>bold</b> <em>em</em> <code>code</code></p>",
         {}},
        {"unmatched bold closed at the end",
         "**open text\n",
         false,
         "<p><b>open text</b></p>",
         {"Unmatched formatting tokens"}},
        {"markup is escaped",
         "a < b & \"c\" > d\n",
         false,
         "<p>a &lt; b &amp; &quot;c&quot; &gt; d</p>",
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Must come before the conversion, or the warnings of the row before would be counted
        // here.
        clearWarnings();
        // A new converter for each row, as all rows use the same file name and a URL set a second
        // time brings no new result.
        MarkdownToHtml converter;
        // Set ahead of the source, so that the file is converted once and with the right setting.
        converter.setSkipTitle(row.skipTitle);
        converter.setSourceFile(writeMarkdown(QStringLiteral("input.md"), row.markdown));
        // Compared as std::string, which googletest prints readably when a row fails.
        EXPECT_EQ(converter.html().toStdString(), row.html.toStdString());
        EXPECT_EQ(warnings(), row.warnings);
    }
}

TEST_F(MarkdownToHtmlTest, EachElementKindCarriesItsOwnStyle)
{
    MarkdownToHtml converter;
    converter.setHeaderStyle(QStringLiteral("h"));
    converter.setParagraphStyle(QStringLiteral("p"));
    converter.setUnorderedListStyle(QStringLiteral("bullets"));
    converter.setOrderedListStyle(QStringLiteral("numbers"));
    // "%3" looks like a placeholder of QString::arg(); it must reach the HTML unchanged and not be
    // filled with other text.
    converter.setListElementStyle(QStringLiteral("%3"));
    // The bullet after the numbered item ends the first list and opens one of the other kind, so
    // both list styles show up in one result.
    converter.setSourceFile(
        writeMarkdown(QStringLiteral("styled.md"), "# T\n\n1. one\n\n* two\n\ntext\n"));
    EXPECT_EQ(converter.html().toStdString(),
              "<h1 style=\"h\">T</h1>\n\n"
              "<ol style=\"numbers\">\n    <li style=\"%3\">one</li>\n</ol>\n"
              "<ul style=\"bullets\">\n    <li style=\"%3\">two</li>\n</ul>\n"
              "<p style=\"p\">text</p>");
    EXPECT_EQ(converter.unorderedListStyle(), QStringLiteral("bullets"));
    EXPECT_EQ(converter.orderedListStyle(), QStringLiteral("numbers"));
}

TEST_F(MarkdownToHtmlTest, StyleSettersAnnounceOnlyChanges)
{
    MarkdownToHtml converter;
    converter.setSourceFile(writeMarkdown(QStringLiteral("h.md"), "# T\n"));
    // Connected after the first conversion, which is therefore missing from the counts below.
    SignalLog log(converter);

    // A never-set style set to an empty text is recorded without a signal or a conversion.
    converter.setHeaderStyle(QString());
    EXPECT_TRUE(log.headerStyles.empty());
    EXPECT_TRUE(log.htmls.empty());
    EXPECT_EQ(converter.html(), QStringLiteral("<h1>T</h1>\n\n"));

    converter.setHeaderStyle(QStringLiteral("color: red"));
    EXPECT_EQ(log.headerStyles, std::vector<QString> {QStringLiteral("color: red")});
    // A new style converts the loaded source again at once, without another call to
    // setSourceFile().
    EXPECT_EQ(log.htmls,
              std::vector<QString> {QStringLiteral("<h1 style=\"color: red\">T</h1>\n\n")});

    converter.setHeaderStyle(QStringLiteral("color: red"));
    converter.setHeaderStyle(QString());
    // Two signals, not three: red was announced once, its repetition was ignored, and the change
    // to empty was announced.
    EXPECT_EQ(log.headerStyles.size(), 2u);
    EXPECT_EQ(converter.headerStyle(), QString());
    // Once a style has been set, emptying it leaves an empty attribute; a style that never had a
    // value writes no attribute at all.
    EXPECT_EQ(converter.html(), QStringLiteral("<h1 style=\"\">T</h1>\n\n"));
}

TEST_F(MarkdownToHtmlTest, SourceFileAndItsFailures)
{
    MarkdownToHtml converter;
    SignalLog log(converter);
    const QUrl url = writeMarkdown(QStringLiteral("a.md"), "# A\n");
    converter.setSourceFile(url);
    converter.setSourceFile(url);
    // The second call with the same URL sends no signal.
    EXPECT_EQ(log.htmls.size(), 1u);

    // Other schemes keep the last HTML.
    converter.setSourceFile(QUrl(QStringLiteral("https://example.invalid/a.md")));
    EXPECT_EQ(converter.html(), QStringLiteral("<h1>A</h1>\n\n"));
    // Checked before the next source is set, so the list holds just the warning about the scheme.
    EXPECT_EQ(warnings(),
              std::vector<QString> {
                  QStringLiteral("Unable to convert to path https://example.invalid/a.md")});

    // An unreadable file empties it.
    converter.setSourceFile(QUrl::fromLocalFile(QStringLiteral("/nonexistent/qz/missing.md")));
    EXPECT_EQ(converter.html(), QString());
    // The first signal came from "# A" and the second from the emptied text; the refused scheme in
    // between sent none.
    EXPECT_EQ(log.htmls.size(), 2u);

    converter.setSourceFile(QUrl(QStringLiteral("qrc:/sharedtests/markdown-resource.md")));
    // Single asterisks stay as plain text; emphasis is written with underscores, as in the table
    // of the supported subset.
    EXPECT_EQ(converter.html(),
              QStringLiteral("<h1>Resource</h1>\n\n<p>Read from the *resources*.</p>"));

    // Changing the flag converts the present source again, here the resource.
    converter.setSkipTitle(true);
    EXPECT_EQ(converter.html(), QStringLiteral("<p>Read from the *resources*.</p>"));
}

} // namespace

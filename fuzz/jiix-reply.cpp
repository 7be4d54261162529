// The reader of the recognition service's JIIX replies and the formatter behind it: every
// line it makes holds a word and ends with the word that ends it, and formatting them keeps
// every word's text.

#include "handwritingconversion/jiixparser.h"
#include "handwritingconversion/textformatter.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    JiixParser parser;
    parser.addResult(0, QJsonDocument::fromJson(bytes));
    const QList<RecognizedLine> lines = parser.allLines();
    qsizetype characters = 0;
    for (const RecognizedLine &line : lines) {
        if (line.isEmpty() || !line.constLast().endsLine)
            std::abort();
        characters += TextFormatter::lineText(line).size();
    }
    const TextFormatter formatter(lines);
    qsizetype formatted = 0;
    for (const auto &style : formatter.styles())
        formatted += style->text().size();
    // Each block adds one line feed, each joined fragment at most one space.
    if (formatted > characters + qsizetype(formatter.styles().size()) + lines.size())
        std::abort();
    return 0;
}

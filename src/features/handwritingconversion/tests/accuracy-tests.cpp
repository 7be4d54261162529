// How well the local cloud reads writing: fifty fixed phrases written with a single-stroke
// font, ten lines to a page, each page converted as a selection. Prints the share of words
// read right and the time per page of the service and of the whole conversion; fails only
// when reading falls far below what it does today.

#include "cloud-job-fixture.h"

#include "handwritingconversion/jiixparser.h"
#include "handwritingconversion/textformatter.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>

namespace {

const char *const kPhrases[] = {
    "the quick brown fox",     "jumps over the lazy dog",  "a quiet river runs",
    "bring milk and bread",    "call the office today",    "meeting at nine",
    "pack the blue suitcase",  "water the garden plants",  "read chapter seven",
    "buy a birthday present",  "the harbour at dawn",      "old stone bridge",
    "send the final report",   "book a table for two",     "fix the kitchen door",
    "walk the dog at noon",    "paint the fence white",    "cancel the dentist",
    "a small green apple",     "the train leaves early",   "write a short letter",
    "check the weather first", "clean the windows",        "return library books",
    "the night was cold",      "a cup of warm tea",        "plan the summer trip",
    "fresh fish from market",  "the clock struck ten",     "open the front gate",
    "sing a happy song",       "wooden chairs and tables", "the moon is bright",
    "learn a new language",    "order more paper",         "the children laughed",
    "a long winding road",     "finish the puzzle",        "ask about the price",
    "the red kite flew high",  "gather the fallen leaves", "bake a lemon cake",
    "the shop closes soon",    "print the tickets",        "visit grandmother",
    "a storm is coming",       "count the silver coins",   "the bell rang twice",
    "light the candles",       "sleep well tonight",
};

// The length of the longest common subsequence of the two word lists.
int commonWords(const QStringList &a, const QStringList &b)
{
    std::vector<std::vector<int>> table(size_t(a.size() + 1),
                                        std::vector<int>(size_t(b.size() + 1)));
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1
                                               : std::max(table[i - 1][j], table[i][j - 1]);
        }
    }
    return table[a.size()][b.size()];
}

class Accuracy : public hwctest::CloudJobFixture
{ };

TEST_F(Accuracy, FiftyWrittenPhrasesAreReadWordForWord)
{
    constexpr int kLinesPerPage = 10;
    constexpr int kPhraseCount = int(std::size(kPhrases));
    int words = 0;
    int right = 0;
    qint64 conversionMs = 0;
    int pages = 0;
    QStringList misread;
    for (int first = 0; first < kPhraseCount; first += kLinesPerPage) {
        QList<std::shared_ptr<SceneItem>> items;
        for (int i = first; i < std::min(first + kLinesPerPage, kPhraseCount); ++i)
            items.append(
                written(QString::fromLatin1(kPhrases[i]), {100, 150.0 + 120 * (i - first)}));
        QElapsedTimer clock;
        clock.start();
        const auto job = selectionJob(items);
        ASSERT_TRUE(waitForEnd(*job));
        conversionMs += clock.elapsed();
        ++pages;
        // The words as they land on the page, in order, against the words written: a word
        // counts as read right when it is part of the longest common run of the two.
        QStringList expected;
        for (int i = first; i < std::min(first + kLinesPerPage, kPhraseCount); ++i)
            expected += QString::fromLatin1(kPhrases[i]).split(u' ');
        QString text;
        const TextFormatter formatter(job->results().allLines());
        for (const auto &style : formatter.styles())
            text += style->text() + u' ';
        const QStringList read
            = text.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        const int common = commonWords(expected, read);
        words += int(expected.size());
        right += common;
        if (common < expected.size())
            misread.append(read.join(u' '));
    }
    // The service logs the time of each reading.
    qint64 serviceMs = 0;
    const QRegularExpression reading(QStringLiteral(R"(strokes read in (\d+) ms)"));
    for (auto match = reading.globalMatch(QString::fromUtf8(cloud.log())); match.hasNext();)
        serviceMs += match.next().captured(1).toLongLong();
    const double share = double(right) / words;
    std::printf("handwriting accuracy: %d of %d words read right (%.1f %%) on %d phrases; "
                "per page of %d lines: service %lld ms, whole conversion %lld ms\n",
                right, words, 100 * share, kPhraseCount, kLinesPerPage, serviceMs / pages,
                conversionMs / pages);
    for (const QString &line : misread)
        std::printf("  a page read as: %s\n", line.toUtf8().constData());
    EXPECT_GE(share, 0.9);
}

} // namespace

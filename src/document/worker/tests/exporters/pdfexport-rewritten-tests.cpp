// A real file as a common rewriting tool (qpdf) leaves it: with object streams, linearised,
// cut to some of its pages, turned, and locked by a password in each of the tool's kinds. Each
// goes through the PDF export with typed text and a stroke on its first page, and keeps every
// word of the file and the typed ones.

#include "pdfexport-test-support.h"

#include "testsupport/pdf-words.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString RewrittenSource = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

int pagesOf(const QString &pdf, const QString &password)
{
    QStringList arguments {QStringLiteral("--show-npages"), pdf};
    if (!password.isEmpty())
        arguments.prepend(QStringLiteral("--password=") + password);
    return qztest::programOutput(QStringLiteral("qpdf"), arguments).trimmed().toInt();
}

struct RewrittenRow
{
    const char *label;
    // Between the source and the output on qpdf's command line.
    QStringList arguments;
    QString password;
    // The document shows the file's pages last first, which copies them from the file one by
    // one instead of keeping them in place.
    bool reversed = false;
};

QStringList locked(const QString &password, const QStringList &kind)
{
    // Cut to two pages first, which leaves entries that lead nowhere in the locked file too.
    return QStringList {QStringLiteral("--pages"),
                        QStringLiteral("."),
                        QStringLiteral("1-2"),
                        QStringLiteral("--"),
                        QStringLiteral("--allow-weak-crypto"),
                        QStringLiteral("--encrypt"),
                        password,
                        QStringLiteral("ownerpw")}
    + kind + QStringList {QStringLiteral("--")};
}

TEST(PdfExportRewritten, KeepsEveryWordOfARealFileRewrittenEachWay)
{
    ASSERT_TRUE(QFileInfo::exists(RewrittenSource)) << "tools/install-deps installs it";
    const QString typed = QStringLiteral("Quillwort");
    const QString userPassword = QStringLiteral("userpw");
    const QString lettered = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                               "e \xC3\x86r\xC3\xB8");
    const std::vector<RewrittenRow> rows = {
        {"with object streams", {QStringLiteral("--object-streams=generate")}, {}},
        {"linearised", {QStringLiteral("--linearize")}, {}},
        {"cut to pages",
         {QStringLiteral("--pages"), QStringLiteral("."), QStringLiteral("1-8"),
          QStringLiteral("--")},
         {}},
        {"cut to pages, shown last first",
         {QStringLiteral("--pages"), QStringLiteral("."), QStringLiteral("1-8"),
          QStringLiteral("--")},
         {},
         true},
        {"cut to pages and turned",
         {QStringLiteral("--pages"), QStringLiteral("."), QStringLiteral("2-5"),
          QStringLiteral("--"), QStringLiteral("--rotate=+90:1")},
         {}},
        {"locked, RC4 40-bit", locked(userPassword, {QStringLiteral("40")}), userPassword},
        {"locked, RC4 128-bit",
         locked(userPassword, {QStringLiteral("128"), QStringLiteral("--use-aes=n")}),
         userPassword},
        {"locked, AES 128-bit",
         locked(userPassword, {QStringLiteral("128"), QStringLiteral("--use-aes=y")}),
         userPassword},
        {"locked, AES 256-bit", locked(userPassword, {QStringLiteral("256")}), userPassword},
        {"locked, AES 256-bit, a password of letters beyond ASCII",
         locked(lettered, {QStringLiteral("256")}), lettered},
    };
    for (const RewrittenRow &row : rows) {
        SCOPED_TRACE(row.label);
        const qztest::TempDir made;
        const QString rewritten = made.filePath(QStringLiteral("rewritten.pdf"));
        const QString said = qztest::programOutput(
            QStringLiteral("qpdf"), QStringList {RewrittenSource} + row.arguments << rewritten);
        ASSERT_TRUE(QFileInfo::exists(rewritten)) << said.toStdString();
        const int pages = pagesOf(rewritten, row.password);
        ASSERT_GT(pages, 0);

        exporttest::PdfExportRun run(qztest::readFile(rewritten), pages);
        for (int i = 0; i < pages; ++i)
            run.exporter.pdfPageMap.append(row.reversed ? pages - 1 - i : i);
        run.exporter.password = row.password;
        Scene &scene = run.library.sceneAt(0);
        exporttest::typeText(scene, typed);
        exporttest::addLines(scene, {exporttest::strokeBetween({-400, 900}, {300, 1000})});
        ASSERT_TRUE(run.run());
        ASSERT_EQ(run.exporter.exportedPaths, QList<QString> {run.output()});

        const QSet<QString> source
            = qztest::distinctWords(qztest::pdfText(rewritten, row.password));
        ASSERT_FALSE(source.isEmpty());
        const QSet<QString> kept
            = qztest::distinctWords(qztest::pdfText(run.output(), row.password));
        const QStringList lost = qztest::lostWords(source, kept);
        EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << source.size()
                                    << " words lost: " << lost.mid(0, 20).join(u' ').toStdString();
        EXPECT_TRUE(kept.contains(typed));
    }
}

} // namespace

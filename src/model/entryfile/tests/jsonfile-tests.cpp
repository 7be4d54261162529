/*
 * Exercises the load and save steps of JsonFile through a minimal subclass. Loading must turn away
 * missing, empty, malformed and oversized files before fromJson() runs, so that the object keeps
 * its state. Saving goes through a temporary file, and the failing file system breaks one step at
 * a time to show that the object stays dirty. Warnings are compared as text, since they may name
 * the file but not quote its contents.
 */
#include "entryfile/jsonfile.h"

#include "entryfile-test-support.h"
#include "failing-file-system.h"

#include "testsupport/fixtures.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Op = fstest::FailingFileSystem::Operation;

// Knows one key, "name".
class NameFile : public entry::file::JsonFile
{
public:
    // take() removes the known key, and what is left goes to setExtraJson() for the next write.
    // The dirty flag is cleared because the object now equals what was read.
    bool fromJson(const QJsonObject &object) override
    {
        // Lets a test prove that a refused file did not get as far as fromJson().
        ++reads;
        QJsonObject rest = object;
        name = rest.take(QStringLiteral("name")).toString();
        setExtraJson(rest);
        setDirty(false);
        return true;
    }
    // Starts from the unknown keys and puts the name on top, so the current value wins.
    QJsonObject toJson() const override
    {
        QJsonObject object = remainder();
        object.insert(QStringLiteral("name"), name);
        return object;
    }
    bool setName(const QString &value) { return setIfChanged(name, value); }

    QString name;
    int reads = 0;
};

class JsonFileTest : public ::testing::Test
{
protected:
    qztest::TempDir m_dir;
    fstest::FailingFileSystem m_fs;
    NameFile m_file;
};

TEST_F(JsonFileTest, MissingAndEmptyFiles)
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.metadata"));
    const QString empty = m_dir.writeFile(QStringLiteral("empty.metadata"), {});
    eftest::Log log("qz.entryfile.jsonfile");
    EXPECT_FALSE(m_file.loadFromFile(m_fs, missing));
    EXPECT_FALSE(m_file.loadFromFile(m_fs, empty));
    EXPECT_EQ(m_file.reads, 0);
    EXPECT_EQ(log.warnings(),
              (QStringList {"could not load json from file: " + missing,
                            "could not load json from file: " + empty}));
}

// The reported range starts ten bytes before the error and spans 100 bytes, cut to the file. In
// the second row the error is at 200, which gives 190 to 289 of 300 bytes. The first file has 8
// bytes, hence 0 to 7.
TEST_F(JsonFileTest, ParseErrorsNameWhereToLookNotWhatIsThere)
{
    const struct
    {
        const char *name;
        QByteArray text;
        const char *range;
    } rows[] = {
        {"comma before the brace", R"({"s":1,})", "bytes 0 to 7"},
        {"error at byte 200",
         QByteArray(R"({"name": ")") + QByteArray(188, 'x') + "\"\x01" + QByteArray(100, ' '),
         "bytes 190 to 289"},
    };
    for (const auto &row : rows) {
        const QString path = m_dir.writeFile(QStringLiteral("bad.metadata"), row.text);
        eftest::Log log("qz.entryfile.jsonfile");
        EXPECT_FALSE(m_file.loadFromFile(m_fs, path)) << row.name;
        ASSERT_EQ(log.warnings().size(), 2) << row.name;
        EXPECT_TRUE(log.warnings()[0].startsWith(QStringLiteral("invalid json: "))) << row.name;
        EXPECT_EQ(log.warnings()[1], path + " " + row.range) << row.name;
        // Bytes 190 to 197 of the second file are "x", so a warning that quoted the range would
        // contain them.
        EXPECT_FALSE(log.warnings()[1].contains(QStringLiteral("xxx"))) << row.name;
    }
    EXPECT_EQ(m_file.reads, 0);
}

// An array is valid JSON but gives an empty QJsonObject. fromJson() still runs with it and resets
// the name.
TEST_F(JsonFileTest, AnArrayReadsAsAnEmptyObject)
{
    m_file.name = QStringLiteral("before");
    EXPECT_TRUE(m_file.loadFromFile(m_fs, m_dir.writeFile(QStringLiteral("a.json"), "[1, 2]")));
    EXPECT_EQ(m_file.reads, 1);
    EXPECT_EQ(m_file.name, QString());
}

TEST_F(JsonFileTest, FilesOverTenMebibytesAreRefused)
{
    QByteArray big = R"({"name": ")";
    // The opening takes 10 bytes and the closing 2, so the filling brings the file to one byte
    // over the limit of 10485760.
    big += QByteArray(10 * 1024 * 1024 + 1 - big.size() - 2, 'x');
    big += "\"}";
    ASSERT_EQ(big.size(), 10485761);
    EXPECT_FALSE(m_file.loadFromFile(m_fs, m_dir.writeFile(QStringLiteral("big.json"), big)));
    // Takes out the first "x". The text stays valid JSON and is now exactly at the limit, which is
    // still accepted.
    big.remove(10, 1);
    EXPECT_TRUE(m_file.loadFromFile(m_fs, m_dir.writeFile(QStringLiteral("big.json"), big)));
    EXPECT_EQ(m_file.reads, 1);
}

TEST_F(JsonFileTest, UnknownKeysComeBackByteForByte)
{
    // Sending the text through QJsonDocument first gives it Qt's key order and indentation, so
    // that the bytes can be compared after the write.
    const QByteArray original = QJsonDocument::fromJson(R"({"name": "a",
        "future": {"list": [1, 2.5, -0.25, 1e-7, true, null, "caf\u00e9 \ud83d\ude00"]},
        "count": 12345678, "z": ""})")
                                    .toJson(QJsonDocument::Indented);
    const QString path = m_dir.writeFile(QStringLiteral("x.json"), original);
    ASSERT_TRUE(m_file.loadFromFile(m_fs, path));
    EXPECT_EQ(m_file.name, QStringLiteral("a"));
    ASSERT_TRUE(m_file.writeToFile(m_fs, path, 0));
    EXPECT_EQ(qztest::readFile(path), original);
}

TEST_F(JsonFileTest, WritesAreDurableAndFailuresKeepTheFileDirty)
{
    const QString path = m_dir.filePath(QStringLiteral("x.json"));
    EXPECT_TRUE(m_file.setName(QStringLiteral("b")));
    EXPECT_FALSE(m_file.setName(QStringLiteral("b")));
    // The order in which a save goes through them: write, flush, rename.
    const Op failures[] = {Op::WriteFile, Op::Sync, Op::Replace};
    for (int i = 0; i < 3; ++i) {
        // Every step works on the temporary file first.
        const QString failing = m_dir.filePath(QStringLiteral("fail%1.json").arg(i));
        m_fs.fail(failures[i], failing + ".tmp");
        eftest::Log log("qz.entryfile.jsonfile");
        EXPECT_FALSE(m_file.writeToFile(m_fs, failing, 0)) << i;
        EXPECT_TRUE(m_file.isDirty()) << i;
        EXPECT_EQ(log.warnings(), QStringList {"error writing to file: " + failing}) << i;
    }
    // Taken after the failed saves, which may have flushed as well.
    const int syncs = m_fs.calls(Op::Sync);
    EXPECT_TRUE(m_file.writeToFile(m_fs, path, 0));
    EXPECT_FALSE(m_file.isDirty());
    // Flushed before the rename and after it.
    EXPECT_EQ(m_fs.calls(Op::Sync) - syncs, 2);
    EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
    EXPECT_EQ(QJsonDocument::fromJson(qztest::readFile(path)).object().value("name"), "b");
}

} // namespace

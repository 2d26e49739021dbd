// The sensitive-word list: where it comes from and how a text is matched.
#include "mailcheck/SensitiveWord.h"

#include "base/ProgramFolder.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class SensitiveWordList : public ::testing::Test {
protected:
    // The checker looks under the program folder, so each test gets a list of its own in a
    // temporary one.
    void SetUp() override { SetProgramFolder(dir.path()); }
    void TearDown() override { SetProgramFolder(std::string()); }

    void write(const QByteArray &content)
    {
        const QString config = QString::fromStdString(dir.path()) + QStringLiteral("/config");
        QDir().mkpath(config);
        // Opened without Text mode, so the bytes reach the file unchanged, CR LF included. The
        // destructor closes it on return, before a check reads it.
        QFile file(config + QStringLiteral("/sensitivewords.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(SensitiveWordList, NoFileNoWords)
{
    // Starts filled to prove that the check clears the list even when there are no words.
    QStringList hits{QStringLiteral("stale")};
    EXPECT_FALSE(SensitiveWord::Instance()->CheckSensitiveWords(QStringLiteral("secret plans"), hits));
    EXPECT_TRUE(hits.isEmpty());
}

TEST_F(SensitiveWordList, WordsMatchIgnoringCaseAndEachSpellingIsReportedOnce)
{
    // Leaves two words, "secret" and "机密": the empty line is skipped, blanks and CR are trimmed,
    // and SECRET repeats the first word.
    write("secret\n\n  机密 \r\nSECRET\n");
    struct Case {
        const char *text;
        QStringList hits;
    };
    // The last text shows that a match needs no word boundary: "secretly" yields "secret".
    const Case cases[] = {
        {"nothing here", {}},
        {"a Secret and a secret and a SECRET", {"Secret", "secret", "SECRET"}},
        {"这是机密文件 secretly", {"secret", "机密"}},
    };
    for (const Case &c : cases) {
        QStringList hits;
        const bool found = SensitiveWord::Instance()->CheckSensitiveWords(QString::fromUtf8(c.text), hits);
        EXPECT_EQ(found, !c.hits.isEmpty()) << c.text;
        QStringList expected = c.hits;
        // Hits come in the order of the word list, then of the text; sorting both sides keeps that
        // order out of the comparison.
        std::sort(hits.begin(), hits.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hits, expected) << c.text;
    }
}

// The sensitive-word list and the check of a text against it.
#include "mailcheck/SensitiveWord.h"

#include "base/ProgramFolder.h"

#include <QFile>
#include <QTextStream>

namespace {

QStringList loadWords()
{
    QFile file(QString::fromStdString(ProgramFolder()) + QStringLiteral("/config/sensitivewords.txt"));
    QStringList words;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return words;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString word = in.readLine().trimmed();
        // Matching ignores case, so a second spelling of a listed word would add nothing.
        if (!word.isEmpty() && !words.contains(word, Qt::CaseInsensitive))
            words << word;
    }
    return words;
}

} // namespace

SensitiveWord *SensitiveWord::Instance()
{
    static SensitiveWord checker;
    return &checker;
}

bool SensitiveWord::CheckSensitiveWords(const QString &text, QStringList &hits)
{
    hits.clear();
    for (const QString &word : loadWords()) {
        // Resumes after the match, so hits of one word never overlap: "aa" in "aaaa" is found at 0
        // and 2. loadWords drops empty words, which would otherwise keep `at` from moving.
        for (int at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive)) {
            const QString found = text.mid(at, word.size());
            // Case-sensitive, unlike the search, which keeps differing spellings apart.
            if (!hits.contains(found))
                hits << found;
        }
    }
    return !hits.isEmpty();
}

#pragma once
// Stand-in for the maker's sensitive-word checker. The words come from the
// UTF-8 file "sensitivewords.txt" in the program's "config" folder, one per
// line (blank lines and surrounding blanks ignored); without the file there
// are no words. A text is checked ignoring letter case. The file is read
// again on every check, so a changed list counts at once. GUI thread.

#include <QString>
#include <QStringList>

class SensitiveWord {
public:
    static SensitiveWord *Instance();

    // True when `text` holds listed words; `hits` then gets each spelling
    // found in the text once (so "Secret" and "secret" are both there).
    bool CheckSensitiveWords(const QString &text, QStringList &hits);

private:
    SensitiveWord() = default;
};

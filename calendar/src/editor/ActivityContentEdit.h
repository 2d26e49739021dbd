#pragma once
// The content field of the activity editor: a rich-text editor that takes
// and gives the activity's description as HTML, with the two calls of the
// program's HTML editor (setHtml, getContent with its `ok`), so the form
// does not care which one it holds. Nothing is ever loaded from outside:
// pictures and links of the HTML stay unresolved.

#include <QTextEdit>

class ActivityContentEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit ActivityContentEdit(QWidget *parent = nullptr);

    // The document as HTML. `ok` is false when the editor gave no answer;
    // this one always answers.
    QString getContent(bool *ok = nullptr) const;

protected:
    // No file, no network: a resource the HTML names is never fetched.
    QVariant loadResource(int type, const QUrl &name) override;
};

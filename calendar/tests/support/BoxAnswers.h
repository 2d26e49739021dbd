#pragma once
// Answers the modal boxes of a test while it lives: each gets the next of
// the given buttons (Cancel once they run out); the text of every message
// box answered is kept.

#include "basewidgets/Messagebox.h"

#include <QList>
#include <QStringList>

class BoxAnswers {
public:
    explicit BoxAnswers(QList<QMessageBox::StandardButton> answers) : m_answers(std::move(answers))
    {
        SetDialogHook([this](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                texts << box->text();
            dialog->done(m_answers.isEmpty() ? QMessageBox::Cancel : m_answers.takeFirst());
        });
    }
    ~BoxAnswers() { SetDialogHook({}); }
    BoxAnswers(const BoxAnswers &) = delete;
    BoxAnswers &operator=(const BoxAnswers &) = delete;

    QStringList texts;

private:
    QList<QMessageBox::StandardButton> m_answers;
};

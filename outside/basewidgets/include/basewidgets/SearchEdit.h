#pragma once
// A line edit with a hint text and a button of its own at its right end
// ("searchBtn"). What the button does is the owner's: it only carries the
// click.

#include <QLineEdit>

class QPushButton;

class SearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchEdit(const QString &hint = QString(), QWidget *parent = nullptr);

    QPushButton *searchButton() const { return m_button; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_button;
};

#pragma once
// Asks the text, title and address of a link for the HTML editor. Ok (1024)
// stays disabled while the address is empty.

#include "basewidgets/Dialog.h"

class QLineEdit;

class HyperLinksDialog : public Dialog {
    Q_OBJECT
public:
    explicit HyperLinksDialog(QWidget *parent = nullptr);

    QString getContent() const;
    QString getTitle() const;
    QString getHyperLinksAddress() const;

private:
    QLineEdit *m_content;
    QLineEdit *m_title;
    QLineEdit *m_address;
};

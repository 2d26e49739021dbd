#pragma once
// The header block of the reader pane (sender, recipients, time) as rich
// text built by the reader, with every address a link to its bare address.
// Resting the mouse on an address fills the program's one contact card for
// it. The wheel always passes to the pane, which scrolls.

#include <QTextEdit>

class WContactInfoDialog;

class MailHeader : public QTextEdit {
    Q_OBJECT
public:
    explicit MailHeader(QWidget *parent = nullptr);

    // The account whose contacts the card looks in.
    void setAccountAddress(const QString &address) { m_accountAddress = address; }
    QString accountAddress() const { return m_accountAddress; }

    // The card every header shares; null until an address was hovered.
    static WContactInfoDialog *contactCard();
    // Installs the card's provider over the core's contacts (main() calls it).
    static void installContactCards();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QString m_accountAddress;
    QString m_lastCardAddress;
};

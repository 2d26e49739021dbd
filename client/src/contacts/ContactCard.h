#pragma once
// The right-hand card of the address-book page: every field of one contact,
// editable for a contact of the local address book and read-only for a user
// of the corporate directory. Save checks the fields first (an address
// without "@" is refused with the reason under the card) and writes only
// what changed; a new contact is made on the first save. A click on an
// address asks to write to it.

#include "basewidgets/QssWidget.h"

#include <QVector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class ContactCard : public QssWidget {
    Q_OBJECT
public:
    explicit ContactCard(QWidget *parent = nullptr);

    // Shows a contact (-1: none); `readOnly` for a directory user.
    void showContact(int contactId, bool readOnly);
    // An empty card whose save makes a new contact in `folder` (0: no group).
    void startNew(int folder);
    int contactId() const { return m_contactId; }
    bool isNew() const { return m_new; }
    bool isReadOnly() const { return m_readOnly; }

    // The field editors in field order (the remark is a QPlainTextEdit and
    // has none here); for tests.
    QLineEdit *editor(int field) const;
    QPlainTextEdit *remarkEditor() const { return m_remark; }
    QPushButton *saveButton() const { return m_save; }
    QString errorText() const;

public slots:
    // Checks and writes the card; false (with the reason shown) when a
    // field is refused.
    bool save();

signals:
    // A contact was made or changed (its id).
    void sigSaved(int contactId, bool created);
    // The address of a click on a mail link of the card.
    void sigWriteTo(QString address);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideTitle();
    QString text(int field) const;
    void setText(int field, const QString &value);
    void setEditable(bool editable);

    QVector<QLineEdit *> m_edits;
    QPlainTextEdit *m_remark;
    QLabel *m_title;
    QLabel *m_error;
    QVector<QLabel *> m_mailLinks;
    QPushButton *m_save;
    int m_contactId = -1;
    int m_newFolder = 0;
    bool m_new = false;
    bool m_readOnly = true;
    QStringList m_shown; // the texts as loaded, to write only what changed
    QString m_titleText;
};

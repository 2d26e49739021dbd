#pragma once
// The program's message box: a Dialog with a picture by kind and a text.
// Kinds: 0 question, 1 success, 2 information, 3 warning, 4 critical.
// The statics are modal and return the pressed button (0 when the box was
// closed without one).

#include "basewidgets/Dialog.h"

class Messagebox : public Dialog {
    Q_OBJECT
public:
    enum Kind { Question = 0, Success = 1, Information = 2, Warning = 3, Critical = 4 };

    Messagebox(int kind, const QString &title, const QString &text,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
               QWidget *parent = nullptr);

    int boxKind() const { return m_kind; }
    QString text() const;

    static QMessageBox::StandardButton information(const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QWidget *parent = nullptr);
    static QMessageBox::StandardButton question(const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QWidget *parent = nullptr);
    static QMessageBox::StandardButton warning(const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QWidget *parent = nullptr);
    static QMessageBox::StandardButton critical(const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QWidget *parent = nullptr);

private:
    int m_kind;
    QLabel *m_text;
};

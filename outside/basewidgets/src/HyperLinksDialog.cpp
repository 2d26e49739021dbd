/*
 * Asks for a hyperlink's text, title and address in a form with Ok and Cancel. The address alone
 * decides whether Ok can be pressed; the getters read the fields directly.
 */
#include "basewidgets/HyperLinksDialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

HyperLinksDialog::HyperLinksDialog(QWidget *parent)
    : Dialog(tr("Hyperlink"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
{
    setObjectName("HyperLinksDialog");
    m_content = new QLineEdit(contentWidget());
    m_content->setObjectName("contentEdit");
    m_title = new QLineEdit(contentWidget());
    m_title->setObjectName("titleEdit");
    m_address = new QLineEdit(contentWidget());
    m_address->setObjectName("addressEdit");
    m_address->setPlaceholderText(QStringLiteral("https://"));

    auto *form = new QFormLayout(contentWidget());
    form->setContentsMargins(30, 20, 30, 20);
    form->setSpacing(12);
    form->addRow(tr("Text:"), m_content);
    form->addRow(tr("Title:"), m_title);
    form->addRow(tr("Address:"), m_address);

    // textChanged reports only changes, so the state for the still empty address has to be set
    // here.
    button(QMessageBox::Ok)->setEnabled(false);
    connect(m_address, &QLineEdit::textChanged, this, [this](const QString &text) {
        button(QMessageBox::Ok)->setEnabled(!text.trimmed().isEmpty());
    });
    setMinimumWidth(420);
}

QString HyperLinksDialog::getContent() const
{
    return m_content->text();
}

QString HyperLinksDialog::getTitle() const
{
    return m_title->text();
}

QString HyperLinksDialog::getHyperLinksAddress() const
{
    // Trimmed as in the Ok check, so an accepted address has no outer spaces; text and title are
    // returned as typed.
    return m_address->text().trimmed();
}

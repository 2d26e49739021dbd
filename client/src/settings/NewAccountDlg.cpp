#include "settings/NewAccountDlg.h"

#include "basewidgets/Action.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

NewAccountDlg::NewAccountDlg(QWidget *parent)
    : Dialog(tr("New Account"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
{
    auto *layout = new QVBoxLayout(contentWidget());
    layout->addWidget(new QLabel(tr("No mail account is set up yet.")));
    resize(400, 200);
}

int NewAccountDlg::exec()
{
    if (Dialog::exec() != QMessageBox::Ok)
        return 0;
    Action(25)->setEnabled(true);
    return QDialog::Accepted;
}

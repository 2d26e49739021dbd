// The registrations that let lower pages reach the windows above them.
#include "shell/PageWiring.h"

#include "browse/MailListView.h"
#include "browse/MailReader.h"
#include "browse/MailToolBar.h"
#include "compose/MailWriterWindow.h"
#include "settings/ADRuleManagerDialog.h"
#include "settings/ADRuleNewDialog.h"
#include "settings/UserSetDlg.h"
#include "shell/MainWindow.h"

#include "kelvane/FilterRuleData.h"
#include "kelvane/IMail.h"

#include "basewidgets/LinkPolicy.h"
#include "basewidgets/QWebViewEdit.h"

#include <QMessageBox>

void WirePages()
{
    // Each callback asks for the main window when it runs, not when it is registered, so
    // registering does not itself create the window.
    MailReader::setMailWriterOpener(
        [](const QString &address) { MainWindow::instance()->slotCreatNewMailWriterWin(address); });
    UserSetDlg::setOlderMailCollector([](int folderId) { MainWindow::instance()->collectOldMail(folderId); });
    MailListView::setRuleEditor([](int mailId, FilterRuleData &rule) {
        ADRuleNewDialog dialog(nullptr);
        dialog.setMailId(mailId);
        // On refusal the caller's rule stays untouched; it is overwritten only together with a
        // true result.
        if (dialog.exec() != QMessageBox::Ok)
            return false;
        rule = dialog.ruleData();
        return true;
    });
    // The opener reports true only if a writer window came back for the link.
    SetMailLinkOpener([](const QUrl &link) { return MailWriterWindow::openMailLink(link) != nullptr; });
    // Pasted pictures stay while a text names them, and go with the run.
    QWebViewEdit::setPictureFolderSource([] { return IMail::instance()->pastedPictureFolder(); });
    // The dialog lives for one call and its result is dropped, so the tool bar learns nothing
    // about what was changed.
    MailToolBar::setRuleManagerOpener([] {
        ADRuleManagerDialog dialog;
        dialog.exec();
    });
}

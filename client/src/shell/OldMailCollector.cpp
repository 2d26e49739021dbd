// Collecting older mail. Built once per edition (client/CMakeLists.txt): the
// USB-disk edition checks the disk's space before older mail is collected.
#include "shell/OldMailCollector.h"

#include "services/ShellServices.h"
#include "shell/NumberSelectionDialog.h"
#include "udisk/UDiskCapacityDialog.h"

#include "basewidgets/Messagebox.h"

void OldMailCollector::collect(int folderId)
{
    ShellServices *services = ShellServices::instance();
    // The USB-disk edition comes back here when the disk's space check was
    // left without going on: the count is asked again.
    for (;;) {
        const int n = services->unSyncOldNumber(folderId);
        if (n < 0) {
            m_pending.insert(folderId);
            return;
        }
        m_pending.remove(folderId);
        if (n == 0)
            return;
        if (services->isCollecting(folderId)) {
            Messagebox::information(tr("tip"), tr("Is being collected, please wait!"));
            return;
        }
        const int limit = services->item(28).toInt();
        if (n <= limit) {
            services->syncOld(folderId, n);
            return;
        }
        NumberSelectionDialog dialog(folderId, n);
        if (dialog.exec() != QMessageBox::Ok)
            return;
#ifdef ORVANA_UDISK_EDITION
        UDiskCapacityDialog capacity(dialog.count());
        if (capacity.exec() != QMessageBox::Ok)
            return;
        if (!capacity.syncRequested())
            continue;
#endif
        services->syncOld(folderId, dialog.count());
        return;
    }
}

void OldMailCollector::collectIfPending(int folderId)
{
    if (m_pending.contains(folderId))
        collect(folderId);
}

// Measuring accounts and counting missing texts for the USB-disk export.

#include "udisk/cmExportMail.h"

#include "kelvane/CCMIStorage.h"

#include "udisk/UDiskLog.h"

#include <algorithm>

cmExportMail::cmExportMail(cmExportEvent *sink) : UDiskExporter(sink) {}

cmExportMail::~cmExportMail() = default;

bool cmExportMail::measure(int accountId, ACCOUNT_CAPACITY &entry, bool estimate)
{
    UDISK_LOG("cmExportMail::measure", "(accountId = %d, estimate = %d)", accountId, estimate ? 1 : 0);
    entry.accountId = accountId;
    int count = 0;
    int64_t bytes = 0;
    if (CCMIStorage::getInstance()->getMailTotalSizeByAccID(static_cast<unsigned>(accountId), count, bytes) == 0) {
        entry.localMailCount = count;
        entry.localKiB = bytes / 1024;
    }
    return true;
}

int cmExportMail::countMissing(int accountId, int mailCount, std::vector<unsigned> &missing)
{
    std::vector<unsigned> ids;
    CCMIStorage *store = CCMIStorage::getInstance();
    if (store->getMailByAccountID(static_cast<unsigned>(accountId), ids) != 0)
        return 0;
    const size_t n = std::min(ids.size(), static_cast<size_t>(std::max(mailCount, 0)));
    for (size_t i = 0; i < n; ++i) {
        std::string path;
        if (!store->getMailSavaPath(ids[i], path))
            missing.push_back(ids[i]);
    }
    return static_cast<int>(n);
}

bool cmExportMail::download(int, int, UDISK_DOWNLOAD_RESULT &)
{
    return true;
}

bool cmExportMail::exportAccount(int, int, double)
{
    return false;
}

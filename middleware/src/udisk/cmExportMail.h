#pragma once
// The mail side of a USB-disk installation: measures an account's mail,
// counts the chosen mails whose text is missing locally, and (with the
// mail export) copies their texts to the disk.

#include "udisk/UDiskExporter.h"

class cmExportMail : public UDiskExporter {
public:
    explicit cmExportMail(cmExportEvent *sink);
    ~cmExportMail() override;

    bool measure(int accountId, ACCOUNT_CAPACITY &entry, bool estimate) override;
    int countMissing(int accountId, int mailCount, std::vector<unsigned> &missing) override;
    bool download(int accountId, int mailCount, UDISK_DOWNLOAD_RESULT &result) override;
    bool exportAccount(int accountId, int mailCount, double ratio) override;
};

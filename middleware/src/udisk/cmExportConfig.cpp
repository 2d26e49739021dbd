// The disk's configuration store.

#include "udisk/cmExportConfig.h"

#include "udisk/UDiskLog.h"
#include "udisk/UDiskServices.h"

#include "platform/cmQueryConfigure.h"

#include <algorithm>
#include <memory>

// Strips a copied configuration store of the accounts it came with, then fills it with the chosen
// ones. The constructor does the stripping and sets m_ready only if all of it worked; write()
// refuses to run without that flag. Each opens the store itself and commits by releasing its
// handle, so write() starts from the committed result.
cmExportConfig::cmExportConfig(cmExportEvent *sink, const std::string &configFolder) : cmExportFile(sink)
{
    UDISK_LOG("cmExportConfig::cmExportConfig", "(path = %s)", configFolder.c_str());
    if (!folderExists(configFolder)) {
        if (m_sink)
            m_sink->excption_handler(0, ERR_DRIVER, "路径不存在");
        return;
    }
    m_file = configFolder + "/config.ini";
    std::unique_ptr<cmQueryConfigure> config(QueryConfigure(0, m_file.c_str()));
    if (!config) {
        if (m_sink)
            m_sink->excption_handler(0, ERR_CONFIG, "");
        return;
    }
    std::vector<MailAccount> running;
    UDiskServices::instance()->accounts(running);
    for (const MailAccount &account : running)
        config->del_user(account.sAccount, account.sProtocolType);
    bool ok = config->set(6, "软件名称", true);
    // The call stands before the && so that the second switch is set even when the first one
    // failed.
    ok = config->set(1, "收件数目控制", true) && ok;
    config.reset();  // commits
    if (!ok) {
        if (m_sink)
            m_sink->excption_handler(0, ERR_CONFIG, "");
        return;
    }
    m_ready = true;
}

bool cmExportConfig::write(const std::vector<int> &accountIds)
{
    UDISK_LOG("cmExportConfig::write", "(count = %zu)", accountIds.size());
    if (!m_ready)
        return false;
    // Every account is read before the store is opened, so one unreadable id returns false with
    // the store untouched and nothing reported to the sink.
    std::vector<MailAccount> accounts(accountIds.size());
    for (size_t i = 0; i < accountIds.size(); ++i)
        if (!UDiskServices::instance()->account(accountIds[i], accounts[i]))
            return false;
    std::unique_ptr<cmQueryConfigure> config(QueryConfigure(0, m_file.c_str()));
    if (!config) {
        if (m_sink)
            m_sink->excption_handler(0, ERR_CONFIG, "");
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < accounts.size(); ++i)
        ok = UDiskServices::instance()->writeAccount(*config, accounts[i], static_cast<int>(i + 1)) && ok;
    config.reset();  // commits; a commit that fails only logs, so the file is read back
    if (ok) {
        std::unique_ptr<cmQueryConfigure> check(QueryConfigure(0, m_file.c_str()));
        // Stays empty if the store cannot be reopened, and the search below then fails at the
        // first account.
        cmQueryConfigure::PairList sections;
        if (check)
            check->listSections(sections);
        for (const MailAccount &account : accounts)
            ok = ok && std::find(sections.begin(), sections.end(),
                                 std::make_pair(account.sAccount, account.sProtocolType)) != sections.end();
    }
    if (!ok && m_sink)
        m_sink->excption_handler(0, ERR_CONFIG, "");
    return ok;
}

#pragma once
// The configuration store of the disk's client ("config/config.ini" in its
// client folder, copied with the program folder): the running client's
// accounts are replaced by the exported ones, in export order, and the
// portable client's two switches are set. Lives for one configuration step.

#include "udisk/cmExportFile.h"

#include <string>
#include <vector>

class cmExportConfig : public cmExportFile {
public:
    // Reports error 4 when the folder is missing, error 1 when its store
    // cannot be opened.
    cmExportConfig(cmExportEvent *sink, const std::string &configFolder);

    // Writes the accounts with order weights 1, 2, 3 ...; false (nothing
    // written) after a constructor that failed or when an account cannot be
    // read.
    bool write(const std::vector<int> &accountIds);

private:
    std::string m_file;
    bool m_ready = false;
};

#pragma once
// The start and end the benchmarks of the mail views on WebEngine share (the
// reader pane and windows, the writer): an X display with WebEngine's flags,
// a folder of their own as the program folder, the application, and the
// inbox of one POP3 account that they fill with the mails they show.
//
//   WebViewBench bench;
//   if (!bench.start(argc, argv, "/tmp/orvana-...-XXXXXX"))
//       return 1;
//   const int id = bench.importMail(text);

#include "BenchSupport.h"

#include "services/ShellServices.h"

#include "kelvane/CCMIStorage.h"

#include "basewidgets/HtmlProfile.h"

#include "testsupport/PrivateHomes.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

class WebViewBench {
public:
    WebViewBench() = default;
    WebViewBench(const WebViewBench &) = delete;
    WebViewBench &operator=(const WebViewBench &) = delete;

    // The views are gone by now; the folder goes with the application.
    ~WebViewBench()
    {
        if (!m_app)
            return;
        KeepOpenGlDriversLoaded();
        m_app.reset();
        std::filesystem::remove_all(m_dir);
    }

    // False, with a message, without an X display (WebEngine does not
    // render offscreen) or when no folder or inbox could be made. The
    // folder is new, from `pattern` ("/tmp/...-XXXXXX"), and holds the
    // store, and the home and XDG folders where the views and Mesa keep
    // their data and caches.
    bool start(int &argc, char **argv, const char *pattern)
    {
        if (!std::getenv("DISPLAY")) {
            std::fprintf(stderr, "needs an X display: xvfb-run -a %s\n", argv[0]);
            return false;
        }
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
        if (::geteuid() == 0)
            setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
        if (!EnterBenchFolder(m_dir, pattern))
            return false;
        testsupport::usePrivateHomes(QString::fromStdString(m_dir));
        InitHtmlViews();
        m_app = std::make_unique<QApplication>(argc, argv);
        InitShellResources();
        CCMIStorage *store = CCMIStorage::getInstance();
        const int account = store->addAccountFolder("bench@example.com", PROTOCOL_POP3);
        m_inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
        if (m_inbox > 0)
            return true;
        std::fprintf(stderr, "no inbox\n");
        return false;
    }

    const std::string &folder() const { return m_dir; }

    // Stores the message `text` in the inbox as received mail; its id.
    int importMail(const std::string &text) const
    {
        MailDesc desc;
        desc.iFolderID = m_inbox;
        desc.iMode = 1;
        desc.iSize = static_cast<int>(text.size());
        return CCMIStorage::getInstance()->MailImport(text, &desc, nullptr, false);
    }

private:
    std::string m_dir;
    std::unique_ptr<QApplication> m_app;
    int m_inbox = -1;
};

#pragma once
// The reader pane over the real mail facade, its body thread and a fresh
// store, shown on Xvfb: the fixture of the reader's tests.
#include "MailFacadeFixture.h"
#include "ShellFakes.h"

#include "browse/MailHeader.h"
#include "browse/MailListModel.h"
#include "browse/MailReader.h"
#include "browse/MailSubject.h"

#include "kelvane/NotifyCodes.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"

#include "base/Notify.h"
#include "testsupport/HangLimit.h"

#include <QSignalSpy>
#include <QTest>

#include <ostream>

// Readable texts in the failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}


// The real body road: threads that read the store, parse and post (1,12).
class RoadMail : public IMail {
public:
    RoadMail() : IMail(std::make_unique<CReadMailThreadMgr>()), m_previous(m_pInstance) { m_pInstance = this; }
    ~RoadMail() override { m_pInstance = m_previous; }

private:
    IMail *m_previous;
};

// The list's group rows are ids of -10 and below; no search runs in the store.
class GroupList : public IMailList {
public:
    GroupList() : m_previous(m_pInstance) { m_pInstance = this; }
    ~GroupList() override { m_pInstance = m_previous; }
    bool isGroupID(int id) override { return id <= -10; }
    void search(QList<std::pair<QString, SearchScope_e>>) override {}
    void search(const QString &, int) override {}

private:
    IMailList *m_previous;
};

inline std::string message(const std::string &headers, const std::string &html)
{
    return "From: Alice <alice@example.com>\r\nTo: bob@x.com\r\nSubject: Hello\r\n" + headers +
           "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
}

class MailReaderPane : public MailFacadeFixture {
protected:
    void SetUp() override
    {
        MailFacadeFixture::SetUp();
        mail.reset();
        road = std::make_unique<RoadMail>();
        groups = std::make_unique<GroupList>();
        reader = std::make_unique<MailReader>();
        reader->resize(800, 600);
        reader->show();
    }
    void TearDown() override
    {
        reader.reset();
        groups.reset();
        road.reset();
        MailFacadeFixture::TearDown();
    }

    // Shows the mail through the whole road and waits until its body is laid out.
    void show(int id)
    {
        QSignalSpy shown(reader.get(), &MailReader::sigBodyShown);
        reader->setMailId(id);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs)) << "mail " << id;
        QTest::qWait(50);
    }

    QVariant script(const QString &text)
    {
        QVariant result;
        EXPECT_TRUE(WebRunScript(reader->bodyView()->htmlPage(), text, &result));
        return result;
    }

    int marks() { return script("document.querySelectorAll('span.orvana-key').length").toInt(); }

    int importHtml(const std::string &headers, const std::string &html, unsigned folder = 0)
    {
        return importMail(message(headers, html), folder ? folder : inbox);
    }

    std::unique_ptr<RoadMail> road;
    std::unique_ptr<GroupList> groups;
    std::unique_ptr<MailReader> reader;
};


// The quick search above the mail list, tried by keys as a person types
// them, one at a time, through the X server into the real main window: the
// whole text selected and typed over becomes the new search with no key
// lost, a key inside a term stays where it was typed, Backspace removes what
// it passes over until the search ends, and a click on another folder
// empties the box; each search's mails are counted.
#include "PersonHarmsFixture.h"

#include "browse/MailSearchEdit.h"

#include "kelvane/StoreTypes.h"

namespace personharms {

namespace {

// A person's pause between two keys, in ms.
constexpr int kKeyPause = 90;

} // namespace

class QuickSearchByKeys : public PersonHarms {
protected:
    MailSearchEdit *box() const { return window()->mailList()->searchEdit(); }

    void typeAtPace(const std::string &text)
    {
        for (const char c : text) {
            x.type(std::string(1, c));
            testsupport::spin(kKeyPause);
        }
    }
    void pressAtPace(KeySym key, int times = 1, bool control = false)
    {
        for (int i = 0; i < times; ++i) {
            x.press(key, control);
            testsupport::spin(kKeyPause);
        }
    }

    // The box's text once it holds `text`, else as it stands after the wait.
    QString boxText(const QString &text)
    {
        waitUntil([&] { return box()->text() == text; });
        return box()->text();
    }
    // The mails the list shows once they are `count`, else as they stand.
    int shown(int count)
    {
        waitUntil([&] { return IMailList::instance()->totalMailNumber() == count; });
        return IMailList::instance()->totalMailNumber();
    }

    // A condition of all fields as the box writes it, in the window's language.
    static QString all(const QString &term) { return MailSearchEdit::tr("text") + QLatin1Char(':') + term + QLatin1Char(' '); }
};

TEST_P(QuickSearchByKeys, TypingOverASelectionReplacesTheSearchAndBackspaceEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("quicksearch"));
    const char *const subjects[] = {"Style hides the border", "Style adds a shadow", "New style adds colour",
                                    "Lunch plans"};
    int day = 1;
    for (const char *subject : subjects)
        servers.addMessage(account, "INBOX",
                           "From: Sam Reed <sam@example.org>\r\nTo: " + account.address + "\r\nSubject: " + subject
                               + "\r\nDate: Mon, " + std::to_string(day++)
                               + " Dec 2026 09:00:00 +0000\r\n\r\nHello.\r\n");
    ASSERT_TRUE(receiveUntil([&] { return IMailList::instance()->totalMailNumber() == 4; }));

    // A search; a click on the folder shown changes no folder and keeps it.
    // Another folder clicked: the box is emptied and the folder shows all
    // its mails; back in the inbox, all four. The clicks come first: the
    // refresh a folder click starts is not stopped by the core's shutdown
    // and must have ended before the window closes.
    ASSERT_NO_FATAL_FAILURE(click(box()));
    ASSERT_TRUE(waitUntil([&] { return box()->hasFocus(); }));
    typeAtPace("adds");
    pressAtPace(XK_Return);
    EXPECT_EQ(boxText(all("adds")), all("adds"));
    EXPECT_EQ(shown(2), 2);
    const int inbox = IMailFolder::Instance()->inboxID(accountId());
    ASSERT_NO_FATAL_FAILURE(openFolder(inbox));
    testsupport::spin(300);
    EXPECT_EQ(box()->text(), all("adds"));
    EXPECT_EQ(IMailList::instance()->totalMailNumber(), 2);
    const int sent = IMailFolder::Instance()->GetAccountSystemFolderID(static_cast<unsigned>(accountId()),
                                                                      FOLDER_TYPE_SENT);
    ASSERT_GT(sent, 0);
    ASSERT_NO_FATAL_FAILURE(openFolder(sent));
    EXPECT_EQ(boxText(QString()), QString());
    EXPECT_EQ(shown(0), 0);
    ASSERT_NO_FATAL_FAILURE(openFolder(inbox));
    EXPECT_EQ(boxText(QString()), QString());
    EXPECT_EQ(shown(4), 4);

    ASSERT_NO_FATAL_FAILURE(click(box()));
    ASSERT_TRUE(waitUntil([&] { return box()->hasFocus(); }));
    typeAtPace("Style hides");
    pressAtPace(XK_Return);
    EXPECT_EQ(boxText(all("Style") + all("hides")), all("Style") + all("hides"));
    EXPECT_EQ(shown(1), 1);

    // Everything selected and typed over: the new words are the search.
    pressAtPace(XK_a, 1, true);
    typeAtPace("Style adds");
    pressAtPace(XK_Return);
    EXPECT_EQ(boxText(all("Style") + all("adds")), all("Style") + all("adds"));
    EXPECT_EQ(shown(2), 2);
    shoot(window(), "quick-search-typed-over");

    // A letter typed inside a term and taken back: the caret stays by it.
    pressAtPace(XK_Home);
    pressAtPace(XK_Right, all("Sty").size() - 1);
    typeAtPace("X");
    EXPECT_EQ(boxText(all("StyXle") + all("adds")), all("StyXle") + all("adds"));
    EXPECT_EQ(shown(0), 0);
    pressAtPace(XK_BackSpace);
    EXPECT_EQ(boxText(all("Style") + all("adds")), all("Style") + all("adds"));
    EXPECT_EQ(shown(2), 2);

    // Backspace, more often than there are characters: nothing is left and
    // the search ends.
    pressAtPace(XK_BackSpace, 70);
    EXPECT_EQ(boxText(QString()), QString());
    EXPECT_EQ(shown(4), 4);
}

INSTANTIATE_TEST_SUITE_P(Languages, QuickSearchByKeys, ::testing::Values("zh_CN", "en"));

} // namespace personharms

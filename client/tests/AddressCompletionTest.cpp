// Recipient completion over the real contacts facade and a temporary address
// book: one search per pause, the pop-up's rows, size and keys, and the
// picture of a bar with its pop-up open.
#include "ComposeTestSupport.h"
#include "ContactsCoreFixture.h"

#include "compose/AddressBar.h"
#include "compose/AddressLineEdit.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"
#include "testsupport/EventLoop.h"

#include <QDir>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class AddressCompletion : public ContactsCoreFixture {
protected:
    void SetUp() override
    {
        ContactsCoreFixture::SetUp();
        ShowBar(bar);
        bar.setDomainSuffix(QStringLiteral("@home.example"));
        OpenInputChip(bar);
        editor = OpenEditor(bar);
        ASSERT_NE(editor, nullptr);
    }

    // Types `text` and waits for the pause to end in a search.
    void search(const QString &text)
    {
        const int before = queries().completion;
        QTest::keyClicks(editor, text);
        testsupport::waitUntil([&] { return queries().completion != before || popup()->isVisible(); });
        QApplication::processEvents();
    }

    QListView *popup() const { return editor->listView(); }
    QString row(int r) const { return popup()->model()->index(r, 0).data().toString(); }

    // Thirteen contacts "Kit NN<PREFIXNN@corp.example>"; the book lives as
    // long as the test program, so each test takes its own prefix.
    void addKits(const QString &prefix)
    {
        for (int i = 1; i <= 13; ++i)
            addContact(QStringLiteral(" Kit %1 ").arg(i, 2, 10, QLatin1Char('0')),
                       QStringLiteral("%1%2@corp.example").arg(prefix).arg(i, 2, 10, QLatin1Char('0')));
    }

    AddressBar bar;
    AddressLineEdit *editor = nullptr;
};

} // namespace

// Told by the order of timers, not by a clock: each next key comes from a
// timer of 300 ms started just before the previous key, and Qt runs expired
// timers in the order of their ends, so every key falls inside the pause of
// the one before however slow the machine is. A timer of 450 ms started just
// before the last key must have run before the search.
TEST_F(AddressCompletion, OneSearchFiveHundredMillisecondsAfterTheLastKey)
{
    addKits(QStringLiteral("pau"));
    const int before = queries().completion;
    const QList<Qt::Key> keys{Qt::Key_P, Qt::Key_A, Qt::Key_U};
    int typed = 0;
    int searchesBeforeLastKey = -1;
    bool pauseAlmostOver = false;
    std::function<void()> type = [&] {
        if (typed + 1 < keys.size()) {
            QTimer::singleShot(300, Qt::PreciseTimer, type);
        } else {
            searchesBeforeLastKey = queries().completion - before;
            QTimer::singleShot(450, Qt::PreciseTimer, [&] { pauseAlmostOver = queries().completion == before; });
        }
        QTest::keyClick(editor, keys[typed++]);
    };
    type();
    ASSERT_TRUE(testsupport::waitUntil([&] { return queries().completion != before; }));
    EXPECT_EQ(typed, keys.size());
    EXPECT_EQ(searchesBeforeLastKey, 0) << "each key restarts the pause";
    EXPECT_TRUE(pauseAlmostOver) << "searched before the pause was over";
    QTest::qWait(600);  // time for a second search, which must not come
    EXPECT_EQ(queries().completion, before + 1);
    EXPECT_TRUE(popup()->isVisible());
}

TEST_F(AddressCompletion, TwelveRowsShownOfThirteenAndTheirTexts)
{
    addKits(QStringLiteral("row"));
    const int nameless = addContact(QString(), QStringLiteral("Rowless@Corp.example"));
    ASSERT_GT(nameless, 0);
    search(QStringLiteral("row"));
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(popup()->model()->rowCount(), 13);
    EXPECT_EQ(popup()->height(), 12 * 24);
    EXPECT_EQ(popup()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(popup()->pos(), editor->mapToGlobal(QPoint(0, editor->height() + 1)));
    QStringList rows;
    for (int r = 0; r < 13; ++r)
        rows << row(r);
    EXPECT_TRUE(rows.contains(QStringLiteral("Kit 01<row01@corp.example>"))) << rows.join(' ').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Kit 13<row13@corp.example>")));

    editor->clear();
    EXPECT_FALSE(popup()->isVisible()) << "an empty text hides the pop-up at once";

    search(QStringLiteral("Rowless"));
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(popup()->model()->rowCount(), 1);
    EXPECT_EQ(popup()->height(), 24);
    EXPECT_EQ(popup()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(row(0), QStringLiteral("Rowless@Corp.example"));
}

TEST_F(AddressCompletion, KeysWrapEscapeKeepsTextEnterTakesTheRow)
{
    addKits(QStringLiteral("key"));
    search(QStringLiteral("key"));
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_FALSE(popup()->currentIndex().isValid());
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(popup()->currentIndex().row(), 12) << "Up with no current row goes to the last";
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(popup()->currentIndex().row(), 0) << "Down past the last wraps";
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(popup()->currentIndex().row(), 1);

    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("key"));

    // A new pause shows it again; Enter takes the current row, with no suffix.
    QTest::keyClick(editor, Qt::Key_Backspace);
    search(QStringLiteral("y"));
    ASSERT_TRUE(popup()->isVisible());
    QTest::keyClick(editor, Qt::Key_Down);
    const QString chosen = row(0);
    AddressLineEdit *chosenEditor = editor;
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(chosenEditor->property("isEnter").toString(), QStringLiteral("true"));
    EXPECT_EQ(Texts(bar), QStringList{chosen});
    EXPECT_FALSE(chosen.contains(QStringLiteral("home.example")));
}

TEST_F(AddressCompletion, PopupWidthFollowsAWideTextUpTo440)
{
    // Matched by a second address, shown by its short first one.
    const QString longOne = QStringLiteral("averyveryverylongsecondaddressoflithatisquitewide");
    const QString longer = QStringLiteral("anextraordinarilyverylongsecondaddressofliwhichgoesonandonandonandonforeverandever");
    for (const QString &second : {longOne, longer}) {
        const int id = addContact(QStringLiteral("Li"), QStringLiteral("li@x.cn"));
        contacts.setEmail2(id, second + QStringLiteral("@example.com"));
    }
    ASSERT_GT(GetStringWidth(longOne), 220);
    ASSERT_LT(GetStringWidth(longOne) + 40, 440);
    ASSERT_GT(GetStringWidth(longer) + 40, 440);

    search(longOne);
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(row(0), QStringLiteral("Li<li@x.cn>"));
    EXPECT_EQ(popup()->width(), GetStringWidth(longOne) + 40);

    editor->clear();
    search(longer);
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(popup()->width(), 440);
}

TEST_F(AddressCompletion, ScreenshotOfChipsAndPopup)
{
    addKits(QStringLiteral("shot"));
    bar.addAddressList({QStringLiteral("Ann Lee<ann.lee@corp.example>"), QStringLiteral("bad address"),
                        QStringLiteral("zhang.san@example.cn")});
    OpenInputChip(bar);
    editor = OpenEditor(bar);
    ASSERT_NE(editor, nullptr);
    bar.item(2)->setSelected(true);
    search(QStringLiteral("shot"));
    ASSERT_TRUE(popup()->isVisible());
    QTest::keyClick(editor, Qt::Key_Down);

    // The pop-up is a window of its own: both are drawn on one picture.
    const QImage barImage = bar.grab().toImage();
    const QImage popupImage = popup()->grab().toImage();
    const QPoint barAt = bar.mapToGlobal(QPoint(0, 0));
    const QPoint popupAt = popup()->mapToGlobal(QPoint(0, 0)) - barAt;
    QImage shot(std::max(barImage.width(), popupAt.x() + popupImage.width()),
                popupAt.y() + popupImage.height(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawImage(0, 0, barImage);
    painter.drawImage(popupAt, popupImage);
    painter.end();
    testsupport::saveShot(shot, QStringLiteral("address-bar"));
}

// Contacts of the address book with the names people give them: each
// completion row and the chip it makes keep the name as it stands, "(...)",
// '.' and '@' included; only a ',' makes the chip quote it.
class StoredFormsReadAsBeforeCompletion : public AddressCompletion {};

TEST_F(StoredFormsReadAsBeforeCompletion, ContactsBecomeChipsUnderTheirNames)
{
    const struct {
        QString name, address, chip;
    } cases[] = {
        {"Wang (temp", "wang@stored.example", "Wang (temp<wang@stored.example>"},
        {"wei@home", "wei@stored.example", "wei@home<wei@stored.example>"},
        {"J. Smith", "jsmith@stored.example", "J. Smith<jsmith@stored.example>"},
        {"Smith (Sales)", "ssales@stored.example", "Smith (Sales)<ssales@stored.example>"},
        {"Bob :-(", "bob@stored.example", "Bob :-(<bob@stored.example>"},
        {"Smith, John", "john@stored.example", "\"Smith, John\"<john@stored.example>"},
    };
    for (const auto &c : cases)
        ASSERT_GT(addContact(c.name, c.address), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chip.toStdString());
        AddressBar to; // a bar of its own for each pick
        ShowBar(to);
        OpenInputChip(to);
        editor = OpenEditor(to);
        ASSERT_NE(editor, nullptr);
        search(c.address);
        ASSERT_TRUE(popup()->isVisible());
        ASSERT_EQ(popup()->model()->rowCount(), 1);
        EXPECT_EQ(row(0), c.chip);
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(Texts(to), QStringList{c.chip});
        EXPECT_TRUE(AddressBarDelegate::isValidAddress(c.chip));
    }
}

// Contacts whose names carry a '<' or a '>': the completion row and the chip
// it makes go to the contact's own address, never to one the name holds.
class NamesWithBracketsCompletion : public AddressCompletion {};

TEST_F(NamesWithBracketsCompletion, ChipsGoToTheContactsOwnAddress)
{
    const struct {
        QString name, address;
    } cases[] = {
        {"Boss <b@x.example>", "boss-own@brackets.example"},
        {QString::fromUtf8("张三 <zhang"), "zhang-own@brackets.example"},
        {"Boss<b@x.example>", "bossnb-own@brackets.example"},
        {"x> <y", "xy-own@brackets.example"},
    };
    for (const auto &c : cases)
        ASSERT_GT(addContact(c.name, c.address), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        AddressBar to;
        ShowBar(to);
        OpenInputChip(to);
        editor = OpenEditor(to);
        ASSERT_NE(editor, nullptr);
        search(c.address);
        ASSERT_TRUE(popup()->isVisible());
        ASSERT_EQ(popup()->model()->rowCount(), 1);
        EXPECT_EQ(MailAddress(row(0)), c.address);
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Return);
        const QStringList chips = Texts(to);
        ASSERT_EQ(chips.size(), 1);
        EXPECT_EQ(AddressBar::recipientKey(chips.front()), c.address);
        EXPECT_EQ(MailAddressName(chips.front()), c.name);
        EXPECT_TRUE(AddressBarDelegate::isValidAddress(chips.front()));
    }
}

// The writer's attachment list and tool bar: heights, the menu's states,
// opening a file, keys; the tool bar's toggles and the shared action 26.
#include "ComposeTestSupport.h"

#include "compose/AttachmentEdit.h"
#include "compose/MailWriterToolBar.h"

#include "basewidgets/Action.h"
#include "basewidgets/TextUtil.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

namespace {

// The item joins the list as soon as it is built with the list as parent, and the list then owns
// it, so `clear()` deletes it and no test frees one. The path is only put together as text; no
// file is created on disk.
QListWidgetItem *AddFile(AttachmentEdit &list, const QString &name, qint64 size, const QString &folder = "/tmp")
{
    auto *item = new QListWidgetItem(name, &list);
    item->setData(AttachmentRole::Path, folder + QLatin1Char('/') + name);
    item->setData(AttachmentRole::SizeText, GetHumanSize(size));
    item->setData(AttachmentRole::FileName, name);
    item->setData(AttachmentRole::Size, size);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    return item;
}

// Measures the FileName role and not the item's text, so a caller that changes the text alone
// leaves the estimate as it was.
int Estimate(const QListWidgetItem *item)
{
    const QFontMetrics metrics(GetCommonFont());
    return metrics.horizontalAdvance(item->data(AttachmentRole::FileName).toString())
        + metrics.horizontalAdvance(item->data(AttachmentRole::SizeText).toString()) + 66;
}

// Two items whose estimated widths add up to just past `times` the list's
// width (the second one's name grows a letter at a time).
void FillTo(AttachmentEdit &list, double times)
{
    list.clear();
    const int target = int(times * list.width());
    int first = Estimate(AddFile(list, QStringLiteral("report.pdf"), 2048));
    QListWidgetItem *second = AddFile(list, QStringLiteral("n.txt"), 100);
    QString name = QStringLiteral("n");
    // `first` stays fixed while the second name grows, so the loop stops at the first sum that
    // reaches the target, at most about one letter over. For a width of 400 and `times` 2.9 the
    // target is 1160.
    while (first + Estimate(second) < target) {
        name += QLatin1Char('n');
        second->setText(name + QStringLiteral(".txt"));
        // The role has to follow the text, since Estimate reads the role; without this the loop
        // would never end.
        second->setData(AttachmentRole::FileName, second->text());
    }
    list.adjustHeight();
}

// The enabled states of the menu's actions when it opens over `at`; empty
// when no menu opens.
QList<bool> MenuStates(AttachmentEdit &list, const QPoint &at)
{
    QList<bool> states;
    bool opened = false;
    // Queued before the event goes out, because a menu that runs its own event loop would hold up
    // `sendEvent` until something closes it. The timer then fires inside that loop, reads the
    // actions and closes the menu.
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened = true;
            for (QAction *action : menu->actions())
                states << action->isEnabled();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    // With no menu open the timer is still pending here. It must run before the return, as it
    // holds references to this function's locals.
    QApplication::processEvents();
    return opened ? states : QList<bool>();
}

// Stands in for the desktop's file opener. `QDesktopServices` calls `open` by its name, so it has
// to stay a slot that takes a QUrl.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

TEST(AttachmentEditHeight, FollowsTheNamesGivenWhenAdded)
{
    AttachmentEdit list;
    list.setFixedWidth(400);
    list.show();
    QSignalSpy hidden(&list, &AttachmentEdit::sigHide);
    QSignalSpy shown(&list, &AttachmentEdit::sigShow);
    list.adjustHeight();
    EXPECT_EQ(list.height(), 26);
    EXPECT_GE(hidden.size(), 1);

    struct Case {
        double times;
        int height;
        Qt::ScrollBarPolicy bar;
    };
    // The heights are steps of 26: 1.5 widths need two rows (52) and 2.9 need three (78). From 3.0
    // on the height stays at 78 and the scroll bar comes on instead.
    for (const Case &c : {Case{1.5, 52, Qt::ScrollBarAlwaysOff}, Case{2.9, 78, Qt::ScrollBarAlwaysOff},
                          Case{3.0, 78, Qt::ScrollBarAlwaysOn}}) {
        FillTo(list, c.times);
        EXPECT_EQ(list.height(), c.height) << c.times;
        EXPECT_EQ(list.verticalScrollBarPolicy(), c.bar) << c.times;
    }
    EXPECT_FALSE(shown.isEmpty());

    // Back to two rows, so that there is room to grow: at 78 the upper limit would hide a change.
    // Only the shown text gets 300 letters, the FileName role keeps its short name.
    FillTo(list, 1.5);
    const int before = list.height();
    list.item(0)->setText(QString(300, QLatin1Char('n')));
    list.adjustHeight();
    EXPECT_EQ(list.height(), before) << "a rename keeps the height";
}

TEST(AttachmentEditKeys, DeleteWithNothingSelectedStillRefitsAndArrowsDoNothing)
{
    AttachmentEdit list;
    list.setFixedWidth(400);
    list.show();
    AddFile(list, "a.txt", 10);
    AddFile(list, "b.txt", 20);
    // Cleared after the files are added, so that the flag seen below can come only from the Delete
    // key.
    list.setModify(false);
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(list.isModify());

    list.setCurrentRow(0);
    QTest::keyClick(&list, Qt::Key_Right);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.currentRow(), 0);
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.selectedItems().size(), 2);
    // Created just before the second Delete, to show that removing two items emits the signal once
    // and not once per item.
    QSignalSpy hidden(&list, &AttachmentEdit::sigHide);
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(hidden.size(), 1);
}

TEST(AttachmentEditMenu, StatesForOneTwoAndAllSelected)
{
    AttachmentEdit list;
    list.setFixedWidth(400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, testsupport::kHangLimitMs));
    QListWidgetItem *a = AddFile(list, "a.txt", 10);
    QListWidgetItem *b = AddFile(list, "b.txt", 20);
    AddFile(list, "c.txt", 30);
    QApplication::processEvents();
    const QPoint onA = list.visualItemRect(a).center();

    // MenuStates sends a context menu event without a mouse press, so the click itself selects
    // nothing.
    EXPECT_TRUE(MenuStates(list, onA).isEmpty()) << "nothing selected: no menu";
    a->setSelected(true);
    // Open, Rename, Delete, SelectAll.
    EXPECT_EQ(MenuStates(list, onA), (QList<bool>{true, true, true, true}));
    b->setSelected(true);
    EXPECT_EQ(MenuStates(list, onA), (QList<bool>{false, false, true, true}));
    list.selectAll();
    EXPECT_EQ(MenuStates(list, onA), (QList<bool>{false, false, true, false}));
    // All three items are still selected here, so only the position can keep the menu away.
    EXPECT_TRUE(MenuStates(list, QPoint(list.viewport()->width() - 2, list.viewport()->height() - 2)).isEmpty())
        << "beside the items: no menu";
}

TEST(AttachmentEditOpen, APathWithASpaceOpensAsALocalFileUrl)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    AttachmentEdit list;
    QListWidgetItem *item = AddFile(list, "a b.txt", 10, QStringLiteral("/tmp/some folder"));
    // This call gets its item as an argument while nothing is selected; `slotOpen` below takes the
    // selected one. Both must give the same URL.
    list.slotDoubleClidked(item);
    item->setSelected(true);
    list.slotOpen();
    // The handler is process-wide, so it is removed before the first ASSERT, which may leave the
    // test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_TRUE(recorder.urls[0].isLocalFile());
    EXPECT_EQ(recorder.urls[0].toLocalFile(), QStringLiteral("/tmp/some folder/a b.txt"));
    EXPECT_EQ(recorder.urls[1], recorder.urls[0]);
}

TEST(MailWriterToolBarToggles, MassButtonBccButtonAndTheSharedAction)
{
    MailWriterToolBar bar;
    MailWriterToolBar second;
    // The buttons are looked up by object name, so renaming them in the tool bar breaks this test.
    auto *mass = bar.findChild<QPushButton *>(QStringLiteral("m_massToolbarBtn"));
    auto *bcc = bar.findChild<QPushButton *>(QStringLiteral("m_addBCCToolbarBtn"));
    ASSERT_TRUE(mass && bcc);
    QSignalSpy massSpy(&bar, &MailWriterToolBar::sigMassToolbarBtnClicked);
    QSignalSpy bccSpy(&bar, &MailWriterToolBar::sigAddBCCToolbarBtnClicked);
    QSignalSpy secondSpy(&second, &MailWriterToolBar::sigMassToolbarBtnClicked);

    mass->click();
    EXPECT_TRUE(mass->isChecked());
    EXPECT_FALSE(bcc->isEnabled());
    mass->click();
    EXPECT_FALSE(mass->isChecked());
    EXPECT_TRUE(bcc->isEnabled());
    ASSERT_EQ(massSpy.size(), 2);
    EXPECT_TRUE(massSpy[0][0].toBool());
    EXPECT_FALSE(massSpy[1][0].toBool());

    // Emitting the signal directly hands over the chosen value whatever the action's own state is.
    emit Action(ActionGroupSingleSend)->triggered(true);
    EXPECT_TRUE(mass->isChecked());
    // One signal in total: the two clicks on the first bar did not reach the second, the shared
    // action did.
    ASSERT_EQ(secondSpy.size(), 1);
    EXPECT_TRUE(secondSpy[0][0].toBool()) << "every open writer's tool bar follows";
    emit Action(ActionGroupSingleSend)->triggered(false);
    EXPECT_TRUE(mass->isChecked()) << "false leaves the button as it is";
    ASSERT_EQ(massSpy.size(), 4);
    EXPECT_TRUE(massSpy[3][0].toBool()) << "and re-emits its state";

    bar.slotSetBCCBtnState(true);
    EXPECT_TRUE(bcc->isChecked());
    EXPECT_TRUE(bccSpy.isEmpty());
    // The mass button is still checked, which keeps this one disabled, and `click()` does nothing
    // on a disabled button. Since the slot above checked it, the click unchecks it and the signal
    // carries false.
    bcc->setEnabled(true);
    bcc->click();
    ASSERT_EQ(bccSpy.size(), 1);
    EXPECT_FALSE(bccSpy[0][0].toBool());
}

#include "AttachmentEditTest.moc"

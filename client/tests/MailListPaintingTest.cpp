// The mail list's row and header painters, painted into images over a
// seeded store, and the header's sort clicks.
#include "MailListTestFixture.h"
#include "ShellFakes.h"

#include "browse/MailListDelegate.h"
#include "browse/MailListHeaderDelegate.h"
#include "browse/MailListHeaderView.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"

#include "basewidgets/TextUtil.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <functional>

namespace {

using Model = MailListModel;

// A pure green that the expected colours here do not use. A painter that strays past its rectangle
// overwrites it, and the stray pixel can be counted.
const QRgb kOutside = qRgb(0, 255, 0);  // around the painted cell

// Rows that record which sort columns the header asked for.
class SortRecordingList : public TestMailList {
public:
    using TestMailList::TestMailList;
    // Notes the column and then lets the base class sort, so the list still behaves as a working
    // one while the header test reads the record.
    void sortBy(int column) override
    {
        sorts.push_back(column);
        TestMailList::sortBy(column);
    }
    std::vector<int> sorts;
};

// Swaps the fixture's list for a recording one and gives the tests a way to paint a single cell
// with no view around it. A cell's pixels then depend on the delegate, the index and the style
// option alone.
class MailListPainting : public SeededMailList {
protected:
    void SetUp() override
    {
        SeededMailList::SetUp();
        // The fixture's own list is destroyed before its replacement is constructed, so two lists
        // never stand over the same engine.
        list.reset();
        auto recording = std::make_unique<SortRecordingList>(engine.get(), kInterval);
        // A plain pointer taken before the move. The list keeps ownership, so it is valid only
        // while that list is in place.
        sorting = recording.get();
        list = std::move(recording);
        // Seeding and showing come after the swap, because show() makes the inbox current through
        // whichever list is installed.
        seed();
        show(96);
    }

    static constexpr int kLeft = 20;
    static constexpr int kTop = 10;

    // Paints one cell at (kLeft, kTop) of an image filled with kOutside.
    QImage paint(const QAbstractItemDelegate &delegate, const QModelIndex &index, QStyle::State state,
                 int width = 300, int height = 30)
    {
        // The margin goes on both sides: a 300 by 30 cell gives a 340 by 50 image, with the cell
        // covering x 20 to 319 and y 10 to 39.
        QImage image(width + 2 * kLeft, height + 2 * kTop, QImage::Format_RGB32);
        image.fill(kOutside);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(kLeft, kTop, width, height);
        // Enabled is added here, so callers pass only the flags that tell their cases apart.
        option.state = QStyle::State_Enabled | state;
        option.font = QApplication::font();
        // Setting the font leaves the option's metrics as they were, so they are set to match it.
        option.fontMetrics = QFontMetrics(option.font);
        option.palette = QApplication::palette();
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        delegate.paint(&painter, option, index);
        return image;
    }

    // Must be given the same size as paint(), or the area examined is not the area painted.
    static QRect cell(int width = 300, int height = 30) { return QRect(kLeft, kTop, width, height); }

    // QRect's bottom() and right() are the last pixels inside it (top + height - 1), hence the
    // inclusive loops. The area has to lie within the image.
    static int count(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &pick)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += pick(image.pixel(x, y));
        return n;
    }
    // An exact match works because the images are RGB32 and qRgb() is opaque too, so alpha cannot
    // differ.
    static int countColour(const QImage &image, const QRect &area, QRgb colour)
    {
        return count(image, area, [colour](QRgb p) { return p == colour; });
    }

    QModelIndex mail(int id, int section) { return Model::instance()->indexOfId(id, section); }

    SortRecordingList *sorting = nullptr;
};

TEST_F(MailListPainting, RowBackgroundsAndTextByState)
{
    MailListDelegate delegate;
    // seeded[2] is read, unstarred and has no attachment, as 2 divides by none of 3, 4 and 5. Its
    // text is therefore in the normal weight.
    const QModelIndex size = mail(seeded[2], Model::SizeSection);
    struct Case {
        const char *name;
        QStyle::State state;
        QRgb background;
        QRgb text;
    };
    const Case cases[] = {
        {"selected, focus", QStyle::State_Selected | QStyle::State_HasFocus, qRgb(0x2e, 0x94, 0xd1), qRgb(255, 255, 255)},
        {"selected, no focus", QStyle::State_Selected, qRgb(0x8c, 0xb8, 0xd8), qRgb(255, 255, 255)},
        {"under the mouse", QStyle::State_MouseOver, qRgb(0xe1, 0xee, 0xf5), qRgb(0x33, 0x33, 0x33)},
        {"plain", QStyle::State_None, qRgb(255, 255, 255), qRgb(0x33, 0x33, 0x33)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = paint(delegate, size, c.state);
        // Three pixels in from the top right corner, (316, 13) in the image, away from the text,
        // so the sample is plain background.
        EXPECT_EQ(image.pixel(cell().right() - 3, cell().top() + 3), c.background);
        // Smoothed glyph edges rarely have the exact pen colour, so a summed channel difference
        // below 60 counts as pen. The background never does: the nearest pair, white on the
        // unfocused selection, differs by 115 + 71 + 39 = 225.
        const int pen = count(image, cell(), [&c](QRgb p) {
            return std::abs(qRed(p) - qRed(c.text)) + std::abs(qGreen(p) - qGreen(c.text))
                       + std::abs(qBlue(p) - qBlue(c.text)) < 60;
        });
        EXPECT_GT(pen, 3) << "the text's pen";
    }

    // Under the list view the selection is the view's, not Qt's.
    MailListView view;
    const QAbstractItemDelegate &viewDelegate = *view.itemDelegate();
    view.setSelectedIds({seeded[2]});
    // State_Selected is not passed, so the selection colour can only come from the ids given to
    // the view.
    EXPECT_EQ(paint(viewDelegate, size, QStyle::State_HasFocus).pixel(cell().right() - 3, cell().top() + 3),
              qRgb(0x2e, 0x94, 0xd1));
    // A new id list replaces the old one: seeded[2] turns white again although the focus flag is
    // still passed.
    view.setSelectedIds({seeded[3]});
    EXPECT_EQ(paint(viewDelegate, size, QStyle::State_HasFocus).pixel(cell().right() - 3, cell().top() + 3),
              qRgb(255, 255, 255));
}

TEST_F(MailListPainting, UnreadMailsAreBoldInEveryColumn)
{
    Spec s;
    s.sender = "Alice Smith <alice@example.org>";
    s.receiver = "bob@example.com;carol@example.com";
    s.subject = "Quarterly report";
    s.time = LocalStamp(2024, 3, 6, 9, 30);
    s.size = 4096;
    s.read = true;
    const int read = add(s);
    // The two mails differ only in the read flag, so a difference in ink comes from the font
    // weight.
    s.read = false;
    const int unread = add(s);
    // Shows the inbox again so that the two new mails are in the list before they are looked up by
    // id.
    show(96);
    MailListDelegate delegate;
    for (int section = 0; section < 5; ++section) {
        SCOPED_TRACE(section);
        // The first two sections start with three icon slots of 20 pixels, and an unread envelope
        // there would pass for bolder text. The last pixel row is left out because of the grid
        // line.
        const QRect text = cell().adjusted(section < 2 ? 60 : 0, 0, 0, -1);
        auto ink = [&](int id) {
            return count(paint(delegate, mail(id, section), QStyle::State_None), text,
                         [](QRgb p) { return qGray(p) < 200; });
        };
        EXPECT_GT(ink(unread), ink(read) + 5);
        // Without this a read mail whose text was not painted at all would also satisfy the
        // comparison above.
        EXPECT_GT(ink(read), 0);
    }
}

TEST_F(MailListPainting, IconSlotsByState)
{
    // seeded[0]: unread, starred, an attachment; seeded[2]: read, no star,
    // none; seeded[1]: sent encrypted, read.
    const QString sealedPress = ":/rs/mainframe/dropdown-list_icon_sensitive_press.png";
    const QString sealed = ":/rs/mainframe/dropdown-list_icon_sensitive.png";
    const QString readIcon = ":/rs/mail_account/mail_account_read_pre.png";
    const QString unreadIcon = ":/rs/mail_account/mail_account_unread_pre.png";
    const QString star = ":/rs/mail_account/mail_account_star_pre.png";
    const QString noStar = ":/rs/mail_account/mail_account_star_normal.png";
    const QString clipPress = ":/rs/mainframe/list_icon_accessory_pre.png";
    const QString clip = ":/rs/mainframe/list_icon_accessory_normal.png";
    const QString blank;
    struct Case {
        int mail;
        bool selected;
        bool hovered;
        QString icons[3];
    };
    // A plain row shows only the marks that are set, while a selected or hovered row also shows
    // the read and unstarred icons. The encrypted mark takes the envelope's slot in all three
    // states, and only selection switches to the pressed pictures.
    const Case cases[] = {
        {seeded[0], true, false, {unreadIcon, star, clipPress}},
        {seeded[0], false, true, {unreadIcon, star, clip}},
        {seeded[0], false, false, {unreadIcon, star, clip}},
        {seeded[2], true, false, {readIcon, noStar, blank}},
        {seeded[2], false, true, {readIcon, noStar, blank}},
        {seeded[2], false, false, {blank, blank, blank}},
        {seeded[1], true, false, {sealedPress, noStar, blank}},
        {seeded[1], false, true, {sealed, noStar, blank}},
        {seeded[1], false, false, {sealed, blank, blank}},
    };
    for (const Case &c : cases)
        for (int slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(MailListDelegate::stateIcon(slot, mail(c.mail, 0), c.selected, c.hovered), c.icons[slot])
                << "mail " << c.mail << " selected " << c.selected << " hovered " << c.hovered << " slot " << slot;
            // Comparing paths cannot tell whether the resource exists, so each expected picture is
            // loaded as well.
            if (!c.icons[slot].isEmpty()) {
                EXPECT_FALSE(QPixmap(c.icons[slot]).isNull()) << c.icons[slot].toStdString();
            }
        }

    // The pictures land in their slots: an unread envelope in the first, a
    // star in the second, nothing right of them.
    MailListDelegate delegate;
    const QImage row = paint(delegate, mail(seeded[0], 0), QStyle::State_None);
    // Strong red with little blue picks out the warm colours of the envelope and star. White has
    // too much blue and the grey text too little red, so neither is counted.
    auto coloured = [&](int from, int to) {
        return count(row, QRect(kLeft + from, kTop, to - from, 29),
                     [](QRgb p) { return qRed(p) > 200 && qBlue(p) < 120; });
    };
    EXPECT_GT(coloured(0, 20), 10);
    EXPECT_GT(coloured(20, 40), 10);
    EXPECT_EQ(coloured(60, 300), 0);
}

TEST_F(MailListPainting, GroupRowsHaveTheirBackgroundAndBranchMark)
{
    MailListDelegate delegate;
    // A top-level row is a group; mails are its children.
    const QModelIndex group = Model::instance()->index(0, 0);
    const QImage first = paint(delegate, group, QStyle::State_Open);
    EXPECT_EQ(first.pixel(cell().right() - 3, cell().top() + 3), qRgb(0xfc, 0xfc, 0xfc));
    // The background's grey is 252, far above both thresholds, so only the mark in the first 20
    // pixels and the name after it are counted.
    EXPECT_GT(count(first, QRect(kLeft, kTop, 20, 30), [](QRgb p) { return qGray(p) < 170; }), 5) << "the mark";
    EXPECT_GT(count(first, QRect(kLeft + 20, kTop, 100, 29), [](QRgb p) { return qGray(p) < 120; }), 5)
        << "the name";
    const QImage subject = paint(delegate, group.sibling(0, Model::SubjectSection), QStyle::State_None);
    // 300 * 29 = 8700 pixels, the whole cell but its last row, must have the exact background, so
    // a single stray glyph pixel fails.
    EXPECT_EQ(countColour(subject, cell().adjusted(0, 0, 0, -1), qRgb(0xfc, 0xfc, 0xfc)), 300 * 29)
        << "other sections stay empty";
}

// Names and subjects from received mail: markup, line breaks, very long
// texts and an empty sender are painted as one line inside their cells.
TEST_F(MailListPainting, HostileTextsStayOnOneLineInsideTheirCells)
{
    // Ten thousand wide characters without a space, so there is no word boundary at which to
    // shorten the text.
    std::string longSubject;
    for (int i = 0; i < 10000; ++i)
        longSubject += "长";
    const std::pair<std::string, std::string> texts[] = {
        {"<b>Big</b> <img src=x> <script>alert(1)</script>", "<h1>Title</h1>"},
        {"Line one\nLine two <a@b.c>", "first\r\nsecond\nthird"},
        {std::string(10000, 'W') + " <w@w.w>", longSubject},
        {"", ""},
    };
    std::vector<int> ids;
    for (const auto &text : texts) {
        Spec s;
        s.time = LocalStamp(2024, 3, 6, 9, 30);
        s.sender = text.first;
        // The same text goes into both address fields, so the sender and the recipients sections
        // are both put to the test.
        s.receiver = text.first;
        s.subject = text.second;
        ids.push_back(add(s));
    }
    show(96);
    MailListDelegate delegate;
    const int lineHeight = QFontMetrics(QApplication::font()).height();
    // Twice the usual height leaves room for a second line. In a cell 30 high a wrapped line could
    // be clipped away and go unnoticed.
    const QRect area = cell(200, 60);
    for (int id : ids)
        for (int section = 0; section < 5; ++section) {
            SCOPED_TRACE(section);
            for (QStyle::State state : {QStyle::State(QStyle::State_None), QStyle::State(QStyle::State_Selected)}) {
                const QImage image = paint(delegate, mail(id, section), state, 200, 60);
                int outside = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        outside += !area.contains(x, y) && image.pixel(x, y) != kOutside;
                EXPECT_EQ(outside, 0) << "mail " << id;
            }
            // One line: the ink of the text (right of the icon slots, above
            // the grid line) is no taller than a line.
            const QImage image = paint(delegate, mail(id, section), QStyle::State_None, 200, 60);
            // Start values for an empty range: if no dark pixel is found, bottom stays -1 and the
            // height check is skipped, as for an empty sender.
            int top = image.height();
            int bottom = -1;
            for (int y = area.top(); y < area.bottom(); ++y)
                for (int x = area.left() + 60; x <= area.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 150) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            if (bottom >= 0) {
                // Two rows of slack for glyphs that overshoot the metrics. With a line height of
                // 16 the ink may span 18 rows, while two lines would need about 32.
                EXPECT_LE(bottom - top + 1, lineHeight + 2) << "mail " << id;
            }
        }
}

TEST_F(MailListPainting, HeaderClicksSortByIconSlotOrSection)
{
    QTreeView view;
    auto *header = new MailListHeaderView;
    view.setHeader(header);
    view.setModel(Model::instance());
    // A plain QHeaderView set on a tree is not clickable by default and would report no section
    // clicks.
    header->setSectionsClickable(true);
    header->setMinimumSectionSize(20);
    const int widths[] = {240, 240, 300, 170, 60};
    // Wider than the visible sections together (240 + 300 + 170 + 60 = 770), so nothing is
    // scrolled and x in the header equals x in its viewport.
    view.resize(1200, 300);
    view.show();
    QApplication::processEvents();

    // Clicks at 10, 30 and 50 hit the middle of the three icon slots and sort by columns 0 to 2.
    // The rest of the first section gives 3 for senders or 4 for recipients. After that the
    // section decides: x 300 lies between 240 and 540, the subject, so 5.
    struct Case {
        bool senderHidden;
        int x;
        int column;
    };
    const Case cases[] = {
        // Sender, subject, time, size from x 0, 240, 540, 710.
        {false, 10, 0},  {false, 30, 1},  {false, 50, 2},  {false, 100, 3}, {false, 300, 5},
        {false, 600, 6}, {false, 720, 7},
        // Recipients in the first place.
        {true, 10, 0},   {true, 30, 1},   {true, 50, 2},   {true, 100, 4},  {true, 300, 5},
        {true, 700, 6},  {true, 760, 7},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 5; ++i)
            header->resizeSection(i, widths[i]);
        // Exactly one of the first two sections is visible, so whichever it is starts at x 0 and
        // the later positions stay the same.
        header->setSectionHidden(0, c.senderHidden);
        header->setSectionHidden(1, !c.senderHidden);
        sorting->sorts.clear();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, header->height() / 2));
        // Comparing the whole record also fails a click that sorts twice or not at all.
        EXPECT_EQ(sorting->sorts, std::vector<int>{c.column}) << "x " << c.x << " sender hidden " << c.senderHidden;
    }
    // -1 lies outside the columns 0 to 7 that the clicks give, so it can stand for no sort.
    EXPECT_EQ(MailListHeaderView::sortColumnAt(100, 6), -1);
}

TEST_F(MailListPainting, TheSortArrowFollowsTheTitle)
{
    MailListHeaderDelegate delegate;
    const QModelIndex time = Model::instance()->headerIndex(Model::TimeSection);
    // The sort code is set before painting, since the arrow depends on the sort in force at that
    // moment.
    auto painted = [&](int code) {
        show(code);
        return paint(delegate, time, QStyle::State_None, 170, 30);
    };
    // The time title without an arrow. Whatever differs from this image in the other two is the
    // arrow, so its shape and colour need not be known.
    const QImage none = painted(48);
    const QImage down = painted(96);
    const QImage up = painted(97);
    // The title starts 6 pixels into the cell. If "Time" is 28 wide, this is 20 + 6 + 28 = 54, and
    // the arrow must lie within x 54 to 73.
    const int title = kLeft + 6 + QFontMetrics(QApplication::font()).horizontalAdvance("Time");
    for (const QImage *arrow : {&down, &up}) {
        int left = arrow->width();
        int right = -1;
        for (int y = 0; y < arrow->height(); ++y)
            for (int x = 0; x < arrow->width(); ++x)
                if (arrow->pixel(x, y) != none.pixel(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Has to stop the test: with no difference found, left is the image width and right is -1,
        // and both checks below would pass.
        ASSERT_GE(right, 0) << "an arrow is drawn";
        EXPECT_GE(left, title);
        EXPECT_LT(right, title + 20);
    }
    EXPECT_NE(down, up);
    // Sections after the first two begin with a separator line.
    EXPECT_EQ(none.pixel(kLeft, kTop + 15), qRgb(0xd5, 0xd5, 0xd5));
    // Near the top edge the colour is missing, so the separator is shorter than the cell.
    EXPECT_NE(none.pixel(kLeft, kTop + 1), qRgb(0xd5, 0xd5, 0xd5));
}

TEST_F(MailListPainting, Screenshot)
{
    QTreeView view;
    view.setStyleSheet(ReadAllText(QStringLiteral(":/qss/common.qss")));  // the program's font
    auto *header = new MailListHeaderView;
    view.setHeader(header);
    view.setModel(Model::instance());
    view.setUniformRowHeights(true);
    // The delegate paints the groups' branch mark itself, so the tree's own decoration and
    // indentation are switched off.
    view.setRootIsDecorated(false);
    view.setIndentation(0);
    // Setting a delegate does not pass ownership, so the view is made the parent of both delegates
    // and deletes them.
    view.setItemDelegate(new MailListDelegate(&view));
    header->setItemDelegate(new MailListHeaderDelegate(&view));
    header->setMinimumHeight(30);
    header->setSectionHidden(Model::RecipientsSection, true);
    header->setSectionHidden(Model::FolderSection, true);
    const int widths[] = {240, 240, 300, 170, 60};
    for (int i = 0; i < 5; ++i)
        header->resizeSection(i, widths[i]);
    // Replaces the subject's fixed 300: it takes what the others leave, about 900 - 240 - 170 - 60
    // = 430 less frame and scroll bar.
    header->setSectionResizeMode(Model::SubjectSection, QHeaderView::Stretch);
    view.resize(900, 560);
    view.expandAll();
    // Must follow expandAll(), which would open the group again. The picture then shows both open
    // and closed groups.
    view.collapse(Model::instance()->index(4, 0));
    view.setCurrentIndex(Model::instance()->indexOfId(seeded[5], 0));
    testsupport::shoot(&view, QStringLiteral("mail-list-rows"));
}

} // namespace

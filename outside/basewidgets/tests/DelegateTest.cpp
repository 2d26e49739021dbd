/*
 * Paints with the item delegates into white images and checks both the pixels and how far the
 * rectangle has moved. The draw calls take their slot from the left edge of a rectangle that they
 * change in place, so consecutive calls fill a row from left to right. For highlighted text,
 * runsOf counts the separate marks by scanning the image column by column with columnHas.
 */
#include "basewidgets/ItemDelegate.h"
#include "basewidgets/TreeViewDelegate.h"
#include "basewidgets/WidgetUtil.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // White is filled in as opaque pixels, and QColor::rgb() is opaque too, so colours can be
    // compared exactly.
    image.fill(Qt::white);
    return image;
}

bool columnHas(const QImage &image, int x, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) == colour)
            return true;
    }
    return false;
}

// Runs of neighbouring columns holding `colour` somewhere.
int runsOf(const QImage &image, QRgb colour)
{
    // A run begins where a matching column follows one without a match: columns 3, 4, 5 and 9
    // count as 2 runs.
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool has = columnHas(image, x, colour);
        if (has && !inRun)
            ++runs;
        inRun = has;
    }
    return runs;
}

QPixmap square(int side, const QColor &colour)
{
    QPixmap p(side, side);
    p.fill(colour);
    return p;
}

} // namespace

TEST(BaseWidgetsDelegate, DrawPixmapDrawsInItsSlotAndAdvancesTheRect)
{
    ItemDelegate delegate;
    QImage image = blank(120, 30);
    QPainter painter(&image);
    QRect rect(10, 0, 100, 30);
    // The slot covers columns 10 to 39, so the next one starts at 40.
    delegate.drawPixmap(&painter, rect, square(16, Qt::red), 30);
    EXPECT_EQ(rect.left(), 40);
    EXPECT_EQ(rect.right(), 109); // only the left edge moves
    delegate.drawPixmap(&painter, rect, square(10, Qt::blue), 0); // 0: the picture's own width
    EXPECT_EQ(rect.left(), 50);
    delegate.drawPixmap(&painter, rect, QPixmap(), 5); // nothing to draw, still advances
    EXPECT_EQ(rect.left(), 55);
    painter.end();

    const QRgb red = QColor(Qt::red).rgb();
    // The margin is (30 - 16) / 2 = 7, so red covers columns 17 to 32; 12 and 36 lie in the slot
    // but beside the picture.
    EXPECT_EQ(image.pixel(10 + 7 + 8, 15), red); // centred in the 30-pixel slot
    EXPECT_NE(image.pixel(12, 15), red);
    EXPECT_NE(image.pixel(36, 15), red);
    EXPECT_EQ(image.pixel(45, 15), QColor(Qt::blue).rgb());
}

TEST(BaseWidgetsDelegate, DrawPixmapShrinksATallPictureToTheRow)
{
    ItemDelegate delegate;
    QImage image = blank(100, 20);
    QPainter painter(&image);
    QRect rect(0, 0, 100, 20);
    delegate.drawPixmap(&painter, rect, square(40, Qt::red), 40);
    painter.end();
    // Red in both the first and the last row shows that the picture fills the row's full height.
    EXPECT_EQ(image.pixel(20, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixel(20, 19), QColor(Qt::red).rgb());
    EXPECT_NE(image.pixel(5, 10), QColor(Qt::red).rgb()); // 20 wide, centred in 40
}

TEST(BaseWidgetsDelegate, DrawALineTextWithKeysMarksEveryOccurrenceOfEachKey)
{
    ItemDelegate delegate;
    const QRgb mark = ItemDelegate::keyBackground().rgb();
    const struct {
        const char *text;
        QStringList keys;
        int marks;
    } cases[] = {
        {"ab xx ab yy AB", {"ab"}, 3},               // letter case ignored
        {"ab xx ab yy AB", {"ab", "yy"}, 4},
        {"report q3 report", {"report", "por"}, 2}, // overlapping keys make one mark
        {"nothing here", {"zz", ""}, 0},
    };
    // Touching marks would merge into one run, so the counts rely on unmarked text between
    // matches: three "ab" and one "yy", kept apart by spaces, give 4. An empty key must mark
    // nothing.
    for (const auto &c : cases) {
        QImage image = blank(400, 30);
        QPainter painter(&image);
        painter.setFont(GetCommonFont());
        EXPECT_TRUE(delegate.drawALineTextWithKeys(&painter, QRect(5, 0, 390, 30), c.text, c.keys));
        painter.end();
        EXPECT_EQ(runsOf(image, mark), c.marks) << c.text;
    }
}

TEST(BaseWidgetsDelegate, LineTextIsElidedAndSaysSo)
{
    ItemDelegate delegate;
    QImage image = blank(200, 30);
    QPainter painter(&image);
    painter.setFont(GetCommonFont());
    // True means that the whole text fitted, false that it was cut.
    EXPECT_TRUE(delegate.drawALineText(&painter, QRect(0, 0, 200, 30), "short"));
    EXPECT_FALSE(delegate.drawALineText(&painter, QRect(0, 0, 40, 30), "a subject far too long for forty pixels"));
    // A key beyond the cut is not marked past the rectangle.
    QImage narrow = blank(200, 30);
    QPainter p2(&narrow);
    p2.setFont(GetCommonFont());
    EXPECT_FALSE(delegate.drawALineTextWithKeys(&p2, QRect(0, 0, 60, 30), "aaaaaaaaaaaaaaaaaaaaaa key", {"key"}));
    p2.end();
    // The image is wider than the 60-pixel rectangle, so a mark painted past the rectangle's edge
    // would be counted as well.
    EXPECT_EQ(runsOf(narrow, ItemDelegate::keyBackground().rgb()), 0);
}

TEST(BaseWidgetsDelegate, DecorationAndBranchAdvanceTheRect)
{
    QStandardItemModel model;
    auto *parent = new QStandardItem("folder");
    parent->setData(QIcon(square(32, Qt::green)), Qt::DecorationRole);
    parent->appendRow(new QStandardItem("child"));
    // The model takes ownership of the row and its child, so nothing is deleted here.
    model.appendRow(parent);
    const QModelIndex folder = model.index(0, 0);
    const QModelIndex child = model.index(0, 0, folder);

    // The 20 is the slot width by which drawBranch moves the left edge below.
    TreeViewDelegate delegate(nullptr, 20);
    QImage image = blank(200, 30);
    QPainter painter(&image);
    QRect rect(0, 0, 200, 30);
    EXPECT_TRUE(delegate.drawDecoration(&painter, rect, folder));
    EXPECT_EQ(rect.left(), 16); // icons are drawn 16 pixels high at most
    // An item without an icon reports false and takes no space.
    EXPECT_FALSE(delegate.drawDecoration(&painter, rect, child));
    EXPECT_EQ(rect.left(), 16);

    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 30);
    delegate.drawBranch(&painter, option, folder);
    EXPECT_EQ(option.rect.left(), 20);
    // drawBranch has moved the left edge of option.rect itself, so the rectangle is reset before
    // the next call.
    option.rect = QRect(0, 0, 200, 30);
    delegate.drawBranch(&painter, option, child); // no mark, same slot
    EXPECT_EQ(option.rect.left(), 20);
    painter.end();
    EXPECT_GE(delegate.sizeHint(option, folder).height(), 30);
}

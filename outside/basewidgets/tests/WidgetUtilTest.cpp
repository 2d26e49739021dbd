/*
 * Checks the helpers that cut text to a width, build small widgets and pick account pictures and
 * file icons. The text tests measure with QFontMetrics on the font from GetCommonFont, so they
 * state properties that hold for different fonts instead of fixed pixel numbers. The widget and
 * picture tests look at the returned objects alone, without a window or any file on disk.
 */
#include "basewidgets/WidgetUtil.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(BaseWidgetsWidgetUtil, CharCountForShowGrowsWithTheWidthAndFits)
{
    const QFontMetrics metrics(GetCommonFont());
    const QString text = QString::fromUtf8("Weekly meeting 周会 with the whole team");
    int previous = 0;
    // The widths must stay in rising order, because each count is compared with the one before;
    // the last must hold the whole text for the check after the loop.
    for (int width : {0, 5, 20, 50, 100, 200, 5000}) {
        const int n = CharCountForShow(metrics, width, text);
        EXPECT_GE(n, previous) << width;
        EXPECT_LE(metrics.horizontalAdvance(text.left(n)), width) << width;
        // With the check above, this pins n as the longest prefix that fits: one more character
        // would overflow.
        if (n < text.size()) {
            EXPECT_GT(metrics.horizontalAdvance(text.left(n + 1)), width) << width;
        }
        previous = n;
    }
    EXPECT_EQ(previous, text.size());
    EXPECT_EQ(CharCountForShow(metrics, 100, QString()), 0);
}

TEST(BaseWidgetsWidgetUtil, CharCountForShowNeverSplitsASurrogatePair)
{
    const QFontMetrics metrics(GetCommonFont());
    // Four UTF-16 units: "a" at 0, the emoji's halves at 1 and 2, "b" at 3, so a cut after 2 units
    // would split the pair.
    const QString text = QString::fromUtf8("a😀b");
    for (int width = 0; width < 60; ++width) {
        const int n = CharCountForShow(metrics, width, text);
        EXPECT_NE(n, 2) << width; // between the two halves of the emoji
    }
}

TEST(BaseWidgetsWidgetUtil, GetShownTextFitsItsRectangle)
{
    const QFont font = GetCommonFont();
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("A subject that is much too long for a narrow calendar row");
    for (int width : {0, 10, 40, 120, 2000}) {
        const QString shown = GetShownText(QRect(0, 0, width, 20), text, font);
        EXPECT_LE(metrics.horizontalAdvance(shown), width) << width;
    }
    EXPECT_EQ(GetShownText(QRect(0, 0, 2000, 20), text, font), text);
    EXPECT_EQ(GetStringWidth(text), metrics.horizontalAdvance(text));
}

TEST(BaseWidgetsWidgetUtil, SmallWidgetsArePlainAndParentless)
{
    // Without a Qt parent nothing else deletes the widget, so the test owns it.
    std::unique_ptr<QLabel> label(MakeLabel(QStringLiteral("Monday"), Qt::AlignCenter));
    EXPECT_EQ(label->text(), QStringLiteral("Monday"));
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->parent(), nullptr);
    std::unique_ptr<QWidget> separator(MakeSeparator());
    EXPECT_EQ(separator->objectName(), QStringLiteral("Separator"));
    EXPECT_EQ(separator->parent(), nullptr);
}

TEST(BaseWidgetsWidgetUtil, AccountPicturesAndFileIcons)
{
    EXPECT_TRUE(AccountPixmap(-1).isNull());
    EXPECT_FALSE(AccountPixmap(3).isNull());
    EXPECT_FALSE(AccountPixmap(QStringLiteral("a@b.com")).isNull());
    EXPECT_FALSE(AccountIcon(QStringLiteral("a@b.com")).isNull());
    // Case and surrounding blanks in the address must not change the picture.
    EXPECT_EQ(AccountPixmap(QStringLiteral("a@b.com")).toImage(), AccountPixmap(QStringLiteral("A@B.com ")).toImage());
    // Told from the name: the files do not exist.
    for (const char *name : {"/tmp/nowhere/report.pdf", "photo.JPG", "noextension", ""})
        EXPECT_FALSE(FileIcon(QString::fromUtf8(name)).isNull()) << name;
}

// The first New Account dialog's address suggestions: they offer only
// addresses not yet typed, Escape closes them and leaves the dialog (and the
// program) with what was typed, and Tab goes on to the password, which no
// list covers.
#include "PersonHarmsFixture.h"

#include <QListWidget>

namespace personharms {

class PersonHarmsNewAccount : public PersonHarms {
protected:
    void typeAnAddressAndLeaveItsSuggestions(NewAccountDlg &dialog)
    {
        QListWidget *list = dialog.domainPopup();
        ASSERT_NO_FATAL_FAILURE(click(dialog.addressEdit()));
        type("harms");
        ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }, 20000))
            << "no suggestions for \"" << dialog.addressEdit()->text().toStdString() << "\" (" << list->count()
            << " rows, hidden " << list->isHidden() << ", " << list->width() << "x" << list->height()
            << "); the keyboard is at "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        EXPECT_EQ(dialog.addressEdit()->text(), QStringLiteral("harms"));
        for (int row = 0; row < list->count(); ++row)
            EXPECT_TRUE(list->item(row)->text().startsWith(QStringLiteral("harms@"))) << row;
        shoot(&dialog, "new-account-suggestions");

        press(XK_Escape);
        EXPECT_TRUE(waitUntil([&] { return !list->isVisible(); })) << "Escape left the list open";
        testsupport::spin(300);
        ASSERT_TRUE(dialog.isVisible()) << "Escape ended the dialog";
        EXPECT_EQ(dialog.addressEdit()->text(), QStringLiteral("harms"));
        EXPECT_TRUE(dialog.addressEdit()->hasFocus());

        // A whole address typed: nothing is left to suggest.
        type("@ex");
        ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
        const QString first = list->item(0)->text();
        type(first.mid(dialog.addressEdit()->text().size()).toStdString());
        ASSERT_TRUE(waitUntil([&] { return dialog.addressEdit()->text() == first; }));
        EXPECT_FALSE(list->isVisible()) << "the list holds only the typed address";

        // With the list open again, Tab goes on to the password field.
        press(XK_BackSpace);
        ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
        press(XK_Tab);
        EXPECT_TRUE(waitUntil([&] { return dialog.passwordEdit()->hasFocus(); })) << "Tab stayed";
        const QRect password(dialog.passwordEdit()->mapTo(&dialog, QPoint(0, 0)), dialog.passwordEdit()->size());
        const QRect covering(list->mapTo(&dialog, QPoint(0, 0)), list->size());
        EXPECT_FALSE(list->isVisible() && covering.intersects(password)) << "the list covers the password field";
        type("secret");
        EXPECT_TRUE(waitUntil([&] { return dialog.passwordEdit()->text() == QStringLiteral("secret"); }));
        shoot(&dialog, "new-account-password");
    }
};

TEST_P(PersonHarmsNewAccount, EscapeClosesTheSuggestionsOnlyAndTabReachesThePassword)
{
    // The deployment names the test accounts' domain the service's own, as
    // the demo servers do: the list then offers it (and two public ones).
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(programFolder() + "/config")));
    QFile config(QString::fromStdString(programFolder() + "/config/serverconfig.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[General]\nservicedomain=example.test\npublicmaildomains=example.net;mail.test\n");
    config.close();
    bool tried = false;
    beforeFilling = [&](NewAccountDlg &dialog) {
        tried = true;
        typeAnAddressAndLeaveItsSuggestions(dialog);
    };
    ASSERT_NO_FATAL_FAILURE(startWithAccount("harmfirst"));
    EXPECT_TRUE(tried);
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonHarmsNewAccount, ::testing::Values("zh_CN", "en"));

} // namespace personharms

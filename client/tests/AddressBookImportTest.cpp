// Importing and exporting contact lists through the address-book page: the
// mapping chosen in the dialog, a new group, the result box, the round trip
// of every field through an exported file, and files the import refuses.
#include "AddressBookFixture.h"

#include "contacts/ContactExportDialog.h"
#include "contacts/ContactImportDialog.h"
#include "services/ShellServices.h"

#include "kelvane/IAddressBook.h"

#include "basewidgets/Messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// Runs the page's import and export with no user present: FileChoices supplies the file path and
// DialogAnswers fills in and accepts the dialogs, so both must exist before the page call that
// opens them. Input files are written to the temporary directory, and the results are read back
// through the page's groups, folder counts and contact rows. The texts of message boxes gather in
// one shared list, which a test running several imports has to clear between them. The last test
// builds the import dialog directly, without the page.
class AddressBookImport : public AddressBookFixture {
protected:
    // A failed ASSERT leaves only this helper, not the calling test. The QFile destructor closes
    // the file on return, so the bytes are on disk before an import reads them.
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // 20 contacts with a UTF-8 mark, a quoted comma and a two-line remark.
    QByteArray twentyContacts()
    {
        // The literal is split after the mark because a hex escape takes in every hex digit that
        // follows: joined, \xBF and the F of "Full" would be read as one escape.
        QByteArray csv("\xEF\xBB\xBF" "Full name,Mail,Mobile,Firm,Notes\r\n");
        for (int i = 1; i <= 20; ++i) {
            QByteArray row = QStringLiteral("Importee %1,importee%1@list.test,1390000%2,").arg(i).arg(i, 4, 10, QLatin1Char('0')).toUtf8();
            // The conditional binds more loosely than +, so the trailing comma after the number
            // belongs to the "Firm" branch alone and the quoted branch carries its own. Unquoted,
            // the comma in "Acme, Inc." would make an extra column.
            row += i == 3 ? QByteArray("\"Acme, Inc.\",") : QByteArray("Firm ") + QByteArray::number(i) + ",";
            // The line break in row 5 spreads one record over two lines: the file has 22 lines but
            // 21 records, header included.
            row += i == 5 ? QByteArray("\"first line\r\nsecond line\"") : QByteArray(i == 7 ? "张三的备注" : "note");
            csv += row + "\r\n";
        }
        return csv;
    }

    // Answers the import dialog: maps the columns by position to `fields`
    // (-1 skips), sends the contacts to a new group `group`; answers every
    // message box with Ok and records its text.
    std::function<int(QDialog *)> importAnswer(const QList<int> &fields, const QString &group)
    {
        // The fields and the group name are captured by value because the returned function
        // outlives the parameters; boxes is reached through this, so the function must not outlive
        // the fixture.
        return [this, fields, group](QDialog *dialog) {
            if (auto *import = qobject_cast<ContactImportDialog *>(dialog)) {
                // Entry 0 of a column's combo means no field, so -1 selects entry 0 and field f
                // selects entry f + 1. Columns beyond the end of the list keep what the dialog
                // proposed. The last entry of the group combo is the one that goes with the
                // new-group name.
                for (int c = 0; c < fields.size(); ++c)
                    import->fieldCombo(c)->setCurrentIndex(fields[c] + 1);
                import->groupCombo()->setCurrentIndex(import->groupCombo()->count() - 1);
                import->newGroupEdit()->setText(group);
                return int(QMessageBox::Ok);
            }
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                boxes << box->text();
            return int(QMessageBox::Ok);
        };
    }

    // Returns the id of the first group with this name, or -1, so callers assert a positive id
    // before using it as a folder.
    int groupNamed(const QString &name)
    {
        for (const auto &g : page->groups())
            if (g.second == name)
                return g.first;
        return -1;
    }

    QStringList boxes;
    // Removed with its files when the fixture goes, so file names can repeat between tests.
    QTemporaryDir dir;
};

} // namespace

TEST_F(AddressBookImport, ImportedIntoANewGroupExportedAndImportedBackFieldForField)
{
    using F = ContactFields::Field;
    makePage();
    const QString path = dir.filePath(QStringLiteral("twenty.csv"));
    write(path, twentyContacts());
    {
        FileChoices file({{path}});
        DialogAnswers answers(importAnswer({F::Name, F::Email1, F::Mobile1, F::Company, F::Remark}, "Imported"));
        page->importContacts();
        ASSERT_EQ(file.asked.size(), 1);
        EXPECT_EQ(file.asked[0].kind, FileChooserKind::OpenFile);
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("20")) << boxes[0].toStdString();
    const int imported = groupNamed(QStringLiteral("Imported"));
    ASSERT_GT(imported, 0);
    EXPECT_EQ(page->folderCount(imported), 20);
    page->selectFolder(imported);
    ASSERT_EQ(page->contactModel()->rowCount(), 20) << "listed at once";

    // What each contact holds, by address.
    auto fieldsOf = [](const QList<int> &ids) {
        // Keyed by address because the second import creates the contacts anew, and ids or row
        // order need not match. A repeated address would overwrite its entry, which is why the
        // size of 20 is checked afterwards.
        QMap<QString, QStringList> out;
        for (int id : ids) {
            QStringList values;
            // Reads every field, including those the first file never had, so a value that turns
            // up in the wrong field on the way back also shows.
            for (int f = 0; f < ContactFields::Count; ++f)
                values << ContactFields::read(id, f);
            out.insert(values[F::Email1], values);
        }
        return out;
    };
    const QMap<QString, QStringList> first = fieldsOf(listed());
    ASSERT_EQ(first.size(), 20);
    EXPECT_EQ(first["importee3@list.test"][F::Company], QStringLiteral("Acme, Inc."));
    // Dropping '\r' accepts either line ending inside the remark.
    EXPECT_EQ(QString(first["importee5@list.test"][F::Remark]).remove('\r'), QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(first["importee7@list.test"][F::Remark], QString::fromUtf8("张三的备注"));
    EXPECT_EQ(first["importee1@list.test"][F::Name], QStringLiteral("Importee 1"));

    // Export the group with every field.
    const QString exported = dir.filePath(QStringLiteral("out.csv"));
    {
        FileChoices file({{exported}});
        boxes.clear();
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *e = qobject_cast<ContactExportDialog *>(dialog)) {
                // EXPECT is used here because a failing ASSERT returns without a value, which does
                // not compile in a lambda returning int.
                EXPECT_EQ(e->folder(), imported) << "the shown group is proposed";
                EXPECT_EQ(e->labels().size(), ContactFields::Count);
                return int(QMessageBox::Ok);
            }
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                boxes << box->text();
            return int(QMessageBox::Ok);
        });
        page->exportContacts();
        EXPECT_EQ(file.asked.size(), 1);
    }
    ASSERT_TRUE(QFile::exists(exported));
    EXPECT_EQ(boxes.size(), 1);

    // The contacts go, the file brings them back into another group, every
    // field as it was (the header names the fields, so the mapping is found).
    DialogAnswers yes([](QDialog *) { return int(QMessageBox::Ok); });
    // An address already in the book is refused on import, so the contacts themselves have to go,
    // not just their group.
    ASSERT_TRUE(folders()->deleteGroupFolder(static_cast<unsigned>(imported), true));
    {
        FileChoices file({{exported}});
        boxes.clear();
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *import = qobject_cast<ContactImportDialog *>(dialog)) {
                // No field combo is set in this answer; the mapping comes from the exported header
                // alone.
                EXPECT_EQ(import->mapping().size(), ContactFields::Count) << "every column found by its name";
                import->groupCombo()->setCurrentIndex(import->groupCombo()->count() - 1);
                import->newGroupEdit()->setText(QStringLiteral("Again"));
                return int(QMessageBox::Ok);
            }
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                boxes << box->text();
            return int(QMessageBox::Ok);
        });
        page->importContacts();
    }
    const int again = groupNamed(QStringLiteral("Again"));
    ASSERT_GT(again, 0);
    page->selectFolder(again);
    const QMap<QString, QStringList> second = fieldsOf(listed());
    EXPECT_EQ(second, first);
}

TEST_F(AddressBookImport, RefusedFilesShowTheFailureTextAndAddNothing)
{
    const QString picture = dir.filePath(QStringLiteral("picture.csv"));
    const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01";
    // The bytes contain zeros, so the length comes from sizeof less the closing zero; a plain C
    // string would end at the first one.
    write(picture, QByteArray(png, sizeof png - 1));
    const QString wide = dir.filePath(QStringLiteral("wide.csv"));
    // 400 commas make a row of 401 columns under a header of two.
    write(wide, QByteArray("name,mail\r\n") + QByteArray(400, ',') + "wide@list.test\r\n");
    const QString empty = dir.filePath(QStringLiteral("empty.csv"));
    write(empty, QByteArray());

    makePage();
    for (const QString &path : {picture, wide, empty}) {
        SCOPED_TRACE(path.toStdString());
        // Counted afresh for each file, so something left behind by one is not blamed on the next.
        const int groupsBefore = page->groups().size();
        const int bookBefore = page->folderCount(AddressBookPage::kLocalBook);
        FileChoices file({{path}});
        boxes.clear();
        DialogAnswers answers(importAnswer({ContactFields::Name, ContactFields::Email1}, QStringLiteral("Refused")));
        page->importContacts();
        // Comparing the whole list also demands that exactly one box appeared.
        EXPECT_EQ(boxes, QStringList{ContactImportDialog::failureText()});
        EXPECT_EQ(page->groups().size(), groupsBefore) << "no group left behind";
        EXPECT_EQ(page->folderCount(AddressBookPage::kLocalBook), bookBefore);
    }
}

TEST_F(AddressBookImport, RowsThatCannotBeImportedAreListedWithTheirReason)
{
    const QString path = dir.filePath(QStringLiteral("mixed.csv"));
    // Of four rows two are added: the second has an empty address and the fourth repeats the first
    // one's, so the earlier row wins.
    write(path, "name,mail,phone\nGood Row,good@mixed.test,1\nNo Address,,2\nGood Again,again@mixed.test,3\n"
                "Twice,good@mixed.test,4\n");
    makePage();
    FileChoices file({{path}});
    DialogAnswers answers(importAnswer({ContactFields::Name, ContactFields::Email1}, QStringLiteral("Mixed")));
    page->importContacts();
    ASSERT_EQ(boxes.size(), 1);
    const QString text = boxes[0];
    EXPECT_TRUE(text.contains("Contacts added: 2")) << text.toStdString();
    EXPECT_TRUE(text.contains("No Address: no e-mail address")) << text.toStdString();
    EXPECT_TRUE(text.contains("Twice: the address is in the address book already")) << text.toStdString();
    EXPECT_EQ(page->folderCount(groupNamed(QStringLiteral("Mixed"))), 2);
}

TEST_F(AddressBookImport, ScreenshotOfTheImportDialog)
{
    // In the shipped language, as a user sees it (this process only).
    InitShellResources();
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/rs/zh_CN.qm")));
    // Installed before the dialog is built, so that its texts are made in Chinese, and removed
    // only after the inner block has destroyed it.
    QCoreApplication::installTranslator(&translator);
    const QString path = dir.filePath(QStringLiteral("twenty.csv"));
    write(path, twentyContacts());
    {
        ContactImportDialog dialog(path, IAddressBook::instance()->fileFields(path), 0);
        dialog.fieldCombo(0)->setCurrentIndex(ContactFields::Name + 1);
        dialog.fieldCombo(1)->setCurrentIndex(ContactFields::Email1 + 1);
        dialog.fieldCombo(2)->setCurrentIndex(ContactFields::Mobile1 + 1);
        dialog.groupCombo()->setCurrentIndex(dialog.groupCombo()->count() - 1);
        dialog.newGroupEdit()->setText(QString::fromUtf8("新同事"));
        // Proves the translation took effect before the picture is saved.
        EXPECT_EQ(dialog.fieldCombo(0)->currentText(), QString::fromUtf8("姓名"));
        testsupport::shoot(&dialog, QStringLiteral("address-book-import"));
    }
    QCoreApplication::removeTranslator(&translator);
}

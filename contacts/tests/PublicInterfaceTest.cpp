// What the core does with the library, through its public header and the
// shared library alone.

#include "ribbonet/ribbonet.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(PublicInterface, CoreRoundTrip)
{
    testsupport::TempDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path()));

    CExportClass *library = CExportClass::GetInit();
    CABdbOperator *ab = library->GetAB_DBOperator();
    ASSERT_NE(ab, nullptr);
    unsigned id = 0;
    ASSERT_TRUE(ab->AddEmptyContact(id, 1));
    int contact = static_cast<int>(id);
    std::string name = "Ann";
    ASSERT_TRUE(ab->SetContactInfoByID(contact, eSetContactName, name));
    ASSERT_TRUE(ab->UpdateOftenContact({}, {"Ann <ann@example.org>"}));
    std::vector<int> completion;
    ASSERT_TRUE(ab->getContactidByindex_wirteMail("ann@", completion));
    EXPECT_EQ(completion, std::vector<int>({2 * (contact + 1)})); // the new contact the send made
    CExportClass::deleteExportClass();

    QDir::setCurrent(previous);
}

#include "ABFixture.h"

TEST_F(ABFixture, FreshDatabaseHasDefaultFolderOnce)
{
    std::string name;
    EXPECT_TRUE(ab->GetFolderNameByID(1, name));
    EXPECT_EQ(name, "未分组");
    int type = -1;
    EXPECT_TRUE(ab->getABFolderType(1, type));
    EXPECT_EQ(type, 0);

    restart();
    QVector<int> ids;
    EXPECT_TRUE(ab->getAllFolderid(ids, 0));
    EXPECT_EQ(ids, QVector<int>({0, 1}));
}

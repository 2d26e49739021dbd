/*
 * Runs the book without a pinyin table: 张三 is stored unconverted in the key fields, its first-name
 * column holds the whole character 张, and the letter list "other" finds it.
 */
#include "ABFixture.h"

class NoPinyinTable : public ABFixture {
protected:
    bool withPinyinTable() const override { return false; }
};

// Without "PINYIN.txt" beside the program the keys equal the names.
TEST_F(NoPinyinTable, KeysEqualNames)
{
    int contact = addContact("张三", "zs@example.org");
    EXPECT_EQ(field(contact, eSetShortPinyin), "张三");
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE ContactFullPinyin='张三' AND ContactNameFirst='张'"),
              1);
    std::vector<unsigned> ids;
    QList<QString> groups;
    EXPECT_TRUE(ab->getFolderRosterIdByNameSort(0, "other", ids, groups));
    EXPECT_EQ(ids.size(), 1u);
}

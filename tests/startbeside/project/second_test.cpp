/*
 * Holds three arithmetic checks that need no code from the project.
 */
#include <gtest/gtest.h>

TEST(Arithmetic, Adds) { EXPECT_EQ(2 + 2, 4); }
TEST(Arithmetic, Multiplies) { EXPECT_EQ(3 * 4, 12); }
TEST(Arithmetic, Divides) { EXPECT_EQ(12 / 4, 3); }

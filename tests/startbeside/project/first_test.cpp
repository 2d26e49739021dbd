/*
 * Checks that the greeting contains "started" and holds no line break.
 */
#include "greeting.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Greeting, SaysTheClientStarted) { EXPECT_NE(std::strstr(greeting(), "started"), nullptr); }
TEST(Greeting, IsOneLine) { EXPECT_EQ(std::strchr(greeting(), '\n'), nullptr); }

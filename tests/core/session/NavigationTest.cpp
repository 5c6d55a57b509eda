#include "session/Navigation.h"

#include <gtest/gtest.h>

TEST(Navigation, DefaultTablePlaceholder)
{
    EXPECT_EQ(DefaultNavTable()[8].Next.Target, 11);
}

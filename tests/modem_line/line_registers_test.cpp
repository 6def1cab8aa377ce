// placeholder
#include <gtest/gtest.h>
#include "modem_line.h"
TEST(ModemLineShim, IsActive) { EXPECT_TRUE(modem_line::ShimActive()); }

#include <gtest/gtest.h>

#include "platform/gfx/texfile/pixel_convert.h"

namespace zarvo::gfx {
namespace {

TEST(Smoke, Builds) { EXPECT_EQ(ConvertChannel(31, 5, 8), 255u); }

}  // namespace
}  // namespace zarvo::gfx

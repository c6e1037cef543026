/*
 * Creates an empty image through the loader and removes it again.
 */
#include <gtest/gtest.h>

#include "tvx_loader.h"

TEST(Smoke, CreatesAndRemovesAnImage) {
    TVX_RESULT image = TVX(TVX_CreateEmptyImage)();
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ(0, TVX(TVX_RemoveImage)(image));
}

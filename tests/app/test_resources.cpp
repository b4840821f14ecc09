// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pictures reach the registry whole: the icon decodes to its
// 32 × 32 picture and the toolbar strip is the 240 × 16 four-bit bitmap.
#include "platform/gdi/Icon.h"
#include "platform/wnd/Resources.h"
#include "res/ProgramResources.h"
#include "res/ResourceIds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ProgramResources, IconAndToolbarStripAreEmbeddedWhole)
{
    RegisterProgramResources();
    const BYTE* pData = nullptr;
    size_t nBytes = 0;
    ASSERT_TRUE(FindIconImage(IDR_MAINFRAME, &pData, &nBytes));
    HICON hIcon = CreateIconFromImageData(pData, nBytes);
    ASSERT_NE(hIcon, nullptr);
    EXPECT_EQ(hIcon->width, 32);
    EXPECT_EQ(hIcon->height, 32);
    // Opaque in the middle of the screen, clear in the rounded corner.
    EXPECT_EQ(hIcon->argb[16 * 32 + 16] >> 24, 0xFFu);
    EXPECT_EQ(hIcon->argb[0] >> 24, 0x00u);
    DestroyIcon(hIcon);

    ASSERT_TRUE(FindBitmapImage(IDB_TRANSPORT, &pData, &nBytes));
    ASSERT_GE(nBytes, 54u);
    EXPECT_EQ(std::memcmp(pData, "BM", 2), 0);
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    std::memcpy(&width, pData + 18, 4);
    std::memcpy(&height, pData + 22, 4);
    std::memcpy(&bits, pData + 28, 2);
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(bits, 4);
    EXPECT_EQ(nBytes, 14u + 40u + 16u * 4u + 16u * 120u);
}

} // namespace

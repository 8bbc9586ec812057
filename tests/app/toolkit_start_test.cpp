// The toolkit's start-up: the window class of shadow windows and the default icon it
// carries, and the work it leaves for later. This program has no icon 129, only
// "DEFAULT_ICON".
#include <windows.h>

#include <gtest/gtest.h>

#include "draw/gdiplus_api.h"
#include "ui/window/toolkit.h"

namespace {

TEST(StartToolkit, FallsBackToTheDefaultIconAtSixteenPixels) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  ASSERT_EQ(FindResourceA(instance, MAKEINTRESOURCEA(kAppIconResource), RT_GROUP_ICON), nullptr);
  ASSERT_NE(FindResourceA(instance, "DEFAULT_ICON", RT_GROUP_ICON), nullptr);
  StartToolkit(instance);

  WNDCLASSEXA shadow_class = {};
  shadow_class.cbSize = sizeof(shadow_class);
  ASSERT_TRUE(GetClassInfoExA(instance, kShadowClassName, &shadow_class));
  ASSERT_NE(shadow_class.hIcon, nullptr);
  EXPECT_EQ(shadow_class.hIcon, Toolkit().default_icon);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(shadow_class.hIcon, &info));
  BITMAP colour = {};
  GetObjectA(info.hbmColor, sizeof(colour), &colour);
  EXPECT_EQ(colour.bmWidth, 16);
  EXPECT_EQ(colour.bmHeight, 16);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  EXPECT_NE(GdiplusToken(), 0u);
  ULONG_PTR token = GdiplusToken();
  StartToolkit(instance);  // a second start changes nothing
  EXPECT_EQ(GdiplusToken(), token);
  StopToolkit();
}

TEST(StartToolkit, LeavesTheCheckMarkStripUncutUntilACheckBoxAsks) {
  StartToolkit(GetModuleHandleA(nullptr));
  EXPECT_EQ(Toolkit().marks_atlas.Count(), 0);
  EXPECT_EQ(MarksAtlas().Count(), 6);
  EXPECT_EQ(Toolkit().marks_atlas.Count(), 6);
  StopToolkit();
}

}  // namespace

// The test prefix is set up as the installer's users run it: Chinese code page, drive D:.
#include <windows.h>

#include <gtest/gtest.h>

#include "draw/gdiplus_api.h"

TEST(Platform, AnsiCodePageIsGbk) { EXPECT_EQ(GetACP(), 936u); }

TEST(Platform, GbkLiteralsAreDoubleByte) {
  EXPECT_EQ(std::string("安装"), std::string("\xB0\xB2\xD7\xB0"));
  EXPECT_EQ(std::string("真"), std::string("\xD5\xE6"));
}

TEST(Platform, DriveDIsMapped) {
  EXPECT_NE(GetFileAttributesA("D:\\"), INVALID_FILE_ATTRIBUTES);
}

TEST(Platform, GdiplusLoadsFromSystem32AndStarts) {
  EXPECT_TRUE(GdiplusAvailable());
  EXPECT_NE(EnsureGdiplusStarted(), 0u);
}

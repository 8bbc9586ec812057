// The caption font under an ANSI code page of 1252: the GBK family names are looked up in
// UTF-16, so the caption keeps "微软雅黑" (regular) instead of falling back to bold "宋体".
#include <gtest/gtest.h>

#include "probe.h"

namespace {

TEST(CaptionFont, TheCaptionFamilyIsFoundWhateverTheAnsiCodePage) {
  EXPECT_EQ(GetACP(), 1252u) << "this program is meant to run under code page 1252";
  HWND window = CreateTestWindow(200, 60);
  SkinWindow skin;
  ASSERT_EQ(skin.CreateOn(window), window);
  EXPECT_EQ(skin.GetCaptionStyle().font, "微软雅黑");
  EXPECT_EQ(skin.GetCaptionStyle().style, 0) << "the fallback would be bold";
  skin.SetCaptionFont(Text("宋体"));
  EXPECT_EQ(skin.GetCaptionStyle().font, "宋体");
  skin.SetCaptionFont(Text("No Such Family"));
  EXPECT_EQ(skin.GetCaptionStyle().font, "微软雅黑") << "an unknown family falls back to the preferred one";
  DestroyWindow(window);
}

}  // namespace

// The page's status line: the slogan and the completion text are drawn whole, one line
// inside the label, neither wrapped nor cut at its top or bottom.
#include <gtest/gtest.h>

#include "app/page/installer_page.h"
#include "tests/controls/host_fixture.h"

namespace {

constexpr char kSlogan[] = "免费   轻巧   安全   可靠";
constexpr char kCompletion[] = "恭喜您！《Quillon》 已经安装完成！";

struct InkRows {
  int first = -1, last = -1;  // rows holding the text's white ink
  int bands = 0;              // runs of such rows (lines of text)
  int left = -1, right = -1;  // columns holding ink
};

// White text over a blue glow: ink is a nearly opaque pixel with a strong red channel.
bool IsInk(BufferPixel pixel) { return (pixel >> 24) > 200 && ((pixel >> 16) & 0xFF) > 200; }

InkRows FindInk(const Buffer& buffer, int width, int height) {
  InkRows ink;
  bool in_band = false;
  for (int y = 0; y < height; ++y) {
    bool row_has_ink = false;
    for (int x = 0; x < width; ++x) {
      if (!IsInk(buffer.PixelAt(x, y))) continue;
      row_has_ink = true;
      ink.left = ink.left < 0 ? x : std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
    }
    if (row_has_ink && ink.first < 0) ink.first = y;
    if (row_has_ink) ink.last = y;
    if (row_has_ink && !in_band) ++ink.bands;
    in_band = row_has_ink;
  }
  return ink;
}

class StatusLine : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    CreateStatusLabel(label_, host_);
  }
  InkRows Ink() {
    const Buffer* buffer = BufferOf(label_.GetIndex());
    EXPECT_NE(buffer, nullptr);
    return buffer ? FindInk(*buffer, label_.Width(), label_.Height()) : InkRows{};
  }
  Label label_;
};

TEST_F(StatusLine, DrawsEachTextWholeOnOneLine) {
  for (const char* text : {kSlogan, kCompletion}) {
    SetStatusLabelText(label_, text);
    InkRows ink = Ink();
    // One band of ink, clear of the label's first and last rows and of its sides: nothing cut.
    EXPECT_EQ(ink.bands, 1) << text;
    EXPECT_GE(ink.first, 1) << text;
    EXPECT_LE(ink.last, label_.Height() - 2) << text;
    EXPECT_GE(ink.left, 1) << text;
    EXPECT_LE(ink.right, label_.Width() - 2) << text;
    // A real line of characters, not a sliver: at least 10 rows high and most of the width.
    EXPECT_GE(ink.last - ink.first, 10) << text;
    EXPECT_GE(ink.right - ink.left, label_.Width() / 2) << text;
  }
}

TEST_F(StatusLine, KeepsTheSlogansSizeWhereTheTextFits) {
  SetStatusLabelText(label_, kSlogan);
  EXPECT_EQ(label_.GetFont().size, 22);
  SetStatusLabelText(label_, kCompletion);
  EXPECT_LT(label_.GetFont().size, 22);
  EXPECT_EQ(label_.Caption(), kCompletion);
}

}  // namespace

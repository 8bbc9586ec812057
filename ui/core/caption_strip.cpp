// The maker of caption button strips, set by the controls layer.
#include "ui/core/caption_strip.h"

namespace {

CaptionStripMaker& Maker() {
  static auto* maker = new CaptionStripMaker;  // never destroyed, like the registry
  return *maker;
}

}  // namespace

void SetCaptionStripMaker(CaptionStripMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<UiElement> MakeCaptionStrip(HWND host, const CaptionStripRequest& request) {
  return Maker() ? Maker()(host, request) : nullptr;
}

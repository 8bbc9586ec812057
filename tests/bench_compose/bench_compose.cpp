// Median cost of a full Redraw with presentation, and of one element's repaint, partial
// compose and presentation, on a window of the installer's size with a dozen elements;
// also the partial ComposeWindow alone (without presentation) and the presentation of one
// element's rectangle alone (UpdateLayeredWindowIndirect with that dirty rectangle).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "ui/window/skin_window.h"

namespace {

// The host window's size. The twelve 95x45 blocks laid out below all fit inside it, and the last
// row reaches x 335 and y 250.
constexpr int kWindowWidth = 353, kWindowHeight = 287;
constexpr int kRounds = 200;

// An element that paints a filled rectangle into its buffer, as a drawn control would.
class BlockElement : public UiElement {
 public:
  // Order matters here. The host and the index must be set before Paint, because Paint finds its
  // record through GetHostWindow and GetIndex and returns early when that lookup fails. Place
  // returns the index the registry assigned.
  int Place(HWND host, const RECT& rect, BufferPixel colour) {
    colour_ = colour;
    ElementRecord entry;
    entry.rect = rect;
    entry.effective_visible = true;
    entry.element = this;
    entry.routines.paint = PaintRoutine();
    entry.routines.message = MessageRoutine();
    SetHostWindow(host);
    SetIndex(RegisterElement(host, std::move(entry)));
    Paint(kPaintBufferOnly);
    return GetIndex();
  }
  // The paint reason is ignored. The buffer is reallocated only when it is missing or its size no
  // longer matches the rectangle, so repeated paints of an unmoved block reuse it.
  void Paint(int) override {
    WindowRecord* record = WindowRegistry::Instance().Of(GetHostWindow());
    ElementRecord* entry = record ? record->elements.Find(GetIndex()) : nullptr;
    if (!entry) return;
    int width = entry->rect.right - entry->rect.left, height = entry->rect.bottom - entry->rect.top;
    if (!entry->buffer || entry->buffer.width() != width || entry->buffer.height() != height)
      entry->buffer = Buffer(width, height);
    entry->buffer.Fill(RECT{0, 0, width, height}, colour_);
    // The mask evaluates to 0x00101010. This flips bit 4 of each colour channel and leaves alpha
    // alone, so each paint writes different pixels from the one before.
    colour_ ^= 0x00FFFFFF & 0x00101010;
  }

 private:
  BufferPixel colour_ = 0;
};

// Counter ticks are scaled by the counter frequency: 25,000 ticks at 10,000,000 per second give
// 2.5 ms.
double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Dispatches every queued message without blocking, so messages raised by presenting do not pile
// up between timed rounds.
void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Takes the samples by value, so sorting leaves the caller's vector alone. With an even count such
// as 200 it returns index 100, the upper of the two middle values.
double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

template <class Work>
double TimeMilliseconds(Work work) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  work();
  QueryPerformanceCounter(&end);
  return Milliseconds(start, end);
}

}  // namespace

int main() {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "QuillonBenchHost";
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, "QuillonBenchHost", "Quillon·安装程序", WS_POPUP | WS_VISIBLE, 50, 50,
                                kWindowWidth, kWindowHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  SkinWindow skin;
  SkinOptions options;  // the installer's window options
  options.background_colour = 0xff8800;
  options.background_alpha = 500;
  options.frame = true;
  options.border_colour = 0xff8800;
  if (!window || !skin.CreateOn(window, options)) {
    std::printf("could not create the window\n");
    return 1;
  }
  std::vector<std::unique_ptr<BlockElement>> elements;
  // The blocks form three columns of four rows. Element 4 has column 1 and row 1, which gives
  // {130, 95, 225, 140}. The 0xFF top byte forces every colour opaque.
  for (int i = 0; i < 12; ++i) {
    elements.push_back(std::make_unique<BlockElement>());
    int column = i % 3, row = i / 3;
    RECT rect = {20 + column * 110, 40 + row * 55, 20 + column * 110 + 95, 40 + row * 55 + 45};
    elements.back()->Place(window, rect, 0xFF000000 | (0x203040u * (i + 1)));
  }
  // Warm up while Wine's desktop process settles, then alternate the two kinds of work
  // so that both see the same machine.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 1500;) {
    // Unsigned DWORD subtraction keeps the elapsed time right even if the tick count wraps.
    skin.RepaintAllAndPresent();
    PumpMessages();
  }
  std::vector<double> full_samples, partial_samples, compose_samples, present_samples;
  for (int round = 0; round < kRounds; ++round) {
    PumpMessages();
    full_samples.push_back(TimeMilliseconds([&] { skin.RepaintAllAndPresent(); }));
    // Cycles through the twelve elements, so over 200 rounds each is repainted about sixteen or
    // seventeen times.
    BlockElement& element = *elements[round % elements.size()];
    partial_samples.push_back(TimeMilliseconds([&] {
      element.Paint(kPaintBufferOnly);
      skin.PresentElement(element.GetIndex());
    }));
    compose_samples.push_back(TimeMilliseconds([&] {
      ComposeRequest request;
      request.element = element.GetIndex();
      request.partial = true;
      // The composed image is discarded; only the time of a partial compose for this element is
      // kept.
      Buffer image = ComposeWindow(window, request);
    }));
    // The dirty rectangle is looked up before the timer starts, so the lookup is not counted in
    // the presentation time.
    RECT dirty = FindElement(window, element.GetIndex())->rect;
    present_samples.push_back(
        TimeMilliseconds([&] { UpdateLayered(window, skin.CompositeCache().dc(), 255, &dirty); }));
  }
  double full = Median(full_samples), partial = Median(partial_samples), compose = Median(compose_samples);
  std::printf("window %dx%d, %zu elements, %d rounds each\n", kWindowWidth, kWindowHeight, elements.size(), kRounds);
  std::printf("full redraw with presentation:    median %.3f ms\n", full);
  std::printf("element repaint + partial compose: median %.3f ms\n", partial);
  // For example, a partial median of 0.4 ms against a full median of 5.0 ms prints 8.0%.
  std::printf("ratio partial / full:              %.1f%% (goal: at most 10%%)\n", 100.0 * partial / full);
  std::printf("partial ComposeWindow alone:       median %.3f ms (%.1f%% of full)\n", compose,
              100.0 * compose / full);
  std::printf("presenting one element's rectangle: median %.3f ms\n", Median(present_samples));
  // The skin is released while its window still exists; only then is the window destroyed.
  skin.Release();
  DestroyWindow(window);
  return 0;
}

// GDI+ drawing into buffers.
#include "ui/core/buffer_canvas.h"

namespace {

constexpr PixelFormat kPremultipliedArgb = 0xE200B;  // PixelFormat32bppPARGB

}  // namespace

BufferCanvas::BufferCanvas(Buffer& target) {
  GdiFlush();
  ready_ = target && bitmap_.CreateBitmapFromScan0(target.width(), target.height(), target.RowStride(),
                                                   kPremultipliedArgb, target.TopRow()) &&
           graphics_.CreateFromImage(bitmap_);
  // Drawings are given in 96-DPI units; the transform puts them on the device pixels.
  if (ready_ && target.scale() != 1.0f) graphics_.ScaleTransform(target.scale(), target.scale());
}

BufferCanvas::~BufferCanvas() {
  graphics_.Delete();  // flushes into the pixels before the bitmap lets them go
  bitmap_.Delete();
}

bool DrawPictureAt(Buffer& target, Image& picture, int x, int y, int width, int height) {
  BufferCanvas canvas(target);
  return canvas.ready() && canvas.graphics().DrawImageRectI(picture, x, y, width, height);
}


#pragma once
// GDI+ drawing straight into a window-image buffer's pixels (premultiplied ARGB, as the
// buffer holds them), so pictures, tiles, text and clips keep their per-pixel alpha.
#include <windows.h>

#include "draw/graphics.h"
#include "draw/image.h"
#include "ui/core/buffer.h"

class BufferCanvas {
 public:
  explicit BufferCanvas(Buffer& target);
  ~BufferCanvas();
  BufferCanvas(const BufferCanvas&) = delete;
  BufferCanvas& operator=(const BufferCanvas&) = delete;

  bool ready() const { return ready_; }
  Graphics& graphics() { return graphics_; }

 private:
  Bitmap bitmap_;
  Graphics graphics_;
  bool ready_ = false;
};


// Draws `picture` into `target` at (x, y, width, height).
bool DrawPictureAt(Buffer& target, Image& picture, int x, int y, int width, int height);

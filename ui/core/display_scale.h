#pragma once
// The display scale: device pixels per 96-DPI unit on a monitor, and the conversions
// between the units the toolkit lays out in and the device pixels a window has.
//
// Layout is given in 96-DPI units; a window multiplies by its scale where it meets the
// system (sizes and positions, buffers, presenting) and divides pointer positions by it.
// At scale 1 every conversion returns its input unchanged.
#include <windows.h>

#include "ui/core/buffer.h"

// The DPI of the monitor `window` is on, divided by 96; the system DPI when the system
// cannot tell the monitor's (older systems, Wine), 1.0 when nothing answers.
float DisplayScaleOf(HWND window);
// The scale of the monitor nearest to `point` (screen coordinates): a window that does not
// exist yet is laid out with it.
float DisplayScaleAt(POINT point);
// The scale a new window owned by `owner` opens at: a skinned owner's own scale, else the
// scale of the owner's monitor, else (no owner) that of the screen's centre.
float ScaleForNewWindow(HWND owner);
// The system DPI divided by 96.
float SystemDisplayScale();

// Units to device pixels, rounded to the nearest pixel.
int ToDevice(int units, float scale);
RECT ToDevice(const RECT& units, float scale);
// True when device pixel `point` belongs to the rectangle `units`: the rectangle's pixels as
// ToDevice draws them, its right and bottom edges counted as inside. The mouse's hit test
// and the screen reader's both use it, so each finds an element where it is drawn.
bool DeviceRectHolds(const RECT& units, POINT point, float scale);
// A device pixel to the unit it shows (pixel centres).
int ToUnits(int device, float scale);
// A device size to units, rounded.
int SizeToUnits(int device, float scale);
// A device rectangle to the units wholly inside it (edges rounded inwards).
RECT ToUnitsInside(const RECT& device, float scale);
// A region in units scaled to device pixels; a copy of the region at scale 1.
GdiRegion ToDevice(const GdiRegion& units, float scale);

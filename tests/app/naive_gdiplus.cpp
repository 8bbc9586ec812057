// A program that imports gdiplus.dll statically and searches the default DLL folders: the
// kind of program that a planted gdiplus.dll takes over.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

int main() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok ? 0 : 1;
}

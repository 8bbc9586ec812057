#pragma once
// Text objects: fonts, font families, font collections and string formats. Names given
// as Text are ANSI (GBK); the W forms take or return UTF-16LE bytes.
#include <optional>
#include <vector>

#include "draw/drawing_object.h"

class Graphics;
class FontFamily;

// A collection of font families. An empty wrapper stands for the installed fonts.
class FontCollection : public DrawingObject {
 public:
  FontCollection() = default;
  ~FontCollection() override { Delete(); }
  FontCollection(FontCollection&&) = default;
  FontCollection& operator=(FontCollection&&) = default;

  int GetFontCollectionFamilyCount();
  // Replaces `families` by `count` wrappers and fills them with the collection's first
  // families (each its own copy); returns how many were found. Count < 1 is refused.
  int GetFontCollectionFamilyList(int count, std::vector<FontFamily>& families);

 protected:
  Status DestroyNative(void* handle) override;

 private:
  Gdiplus::GpFontCollection* Collection();
};

class FontFamily : public DrawingObject {
 public:
  FontFamily() = default;
  ~FontFamily() override { Delete(); }
  FontFamily(FontFamily&&) = default;
  FontFamily& operator=(FontFamily&&) = default;

  bool CreateFontFamilyFromName(const Text& name, const FontCollection* collection = nullptr);
  bool CreateFontFamilyFromNameW(const ByteSet& name, const FontCollection* collection = nullptr);
  bool GetGenericFontFamilySansSerif();
  bool GetGenericFontFamilySerif();
  bool GetGenericFontFamilyMonospace();
  // The first family of the installed fonts: a family that surely exists.
  bool GetFirstInstalled();
  bool CloneFontFamily(FontFamily& target);
  Text GetFamilyName();
  // The 32-character UTF-16 name buffer (64 bytes).
  ByteSet GetFamilyNameW();
  bool IsStyleAvailable(int style);
  // Design units.
  int GetEmHeight(int style = 0);
  int GetCellAscent(int style = 0);
  int GetCellDescent(int style = 0);
  int GetLineSpacing(int style = 0);

 protected:
  Status DestroyNative(void* handle) override;

 private:
  bool CreateFromWideName(const WideText& name, const FontCollection* collection);
  bool FindInstalled(const WideText& name);
};

class Font : public DrawingObject {
 public:
  Font() = default;
  ~Font() override { Delete(); }
  Font(Font&&) = default;
  Font& operator=(Font&&) = default;

  bool CreateFont(const FontFamily& family, float size, int style = 0, Unit unit = Gdiplus::UnitWorld);
  // The stock DEFAULT_GUI_FONT; false without touching GDI+ when it cannot be read.
  bool CreateDefaultGuiFont();
  // A font of the named family. A family that is not installed falls back to "微软雅黑",
  // then "宋体", then GDI+'s generic sans serif, then the first installed family, so text
  // never silently disappears.
  bool CreateFromFamilyName(const Text& name, float size, int style = 0, Unit unit = Gdiplus::UnitWorld);
  bool CreateFromFamilyNameW(const ByteSet& name, float size, int style = 0, Unit unit = Gdiplus::UnitWorld);
  bool CreateFontFromDC(HDC dc);
  // From a GDI font (the DC's font when `font` is 0 or cannot be read).
  bool CreateFontFromGdiFont(HDC dc, HFONT font);
  bool CreateFontFromLogfontA(HDC dc, const LOGFONTA* logfont);
  bool CreateFontFromLogfontW(HDC dc, const LOGFONTW* logfont);
  bool CloneFont(Font& target);
  // Writes the LOGFONTA into `logfont`, which must hold at least sizeof(LOGFONTA) bytes.
  bool GetLogFontA(Graphics& graphics, ByteSet& logfont);
  bool GetLogFontW(Graphics& graphics, LOGFONTW* logfont);
  bool GetFamily(FontFamily& target);
  int GetFontStyle();
  float GetFontSize();
  Unit GetFontUnit();
  float GetFontHeight(const Graphics& graphics);
  float GetFontHeightGivenDPI(float dpi);

 protected:
  Status DestroyNative(void* handle) override;

 private:
  bool CreateFromWideName(const WideText& name, float size, int style, Unit unit);
  bool CreateFromLogfont(HDC dc, const LOGFONTA& logfont);
};

struct CharacterRange {
  int first = 0;
  int length = 0;
};

class StringFormat : public DrawingObject {
 public:
  StringFormat() = default;
  ~StringFormat() override { Delete(); }
  StringFormat(StringFormat&&) = default;
  StringFormat& operator=(StringFormat&&) = default;

  bool CreateStringFormat(int flags = 0, LANGID language = 0);
  // The generic formats are shared by every GDI+ caller: the wrapper holds its own copy,
  // so changing it never changes the shared object.
  bool StringFormatGetGenericDefault();
  bool StringFormatGetGenericTypographic();
  bool CloneStringFormat(StringFormat& target);
  bool SetStringFormatFlags(int flags);
  int GetStringFormatFlags();
  bool SetStringFormatAlign(Gdiplus::StringAlignment align);
  Gdiplus::StringAlignment GetStringFormatAlign();
  bool SetStringFormatLineAlign(Gdiplus::StringAlignment align);
  Gdiplus::StringAlignment GetStringFormatLineAlign();
  bool SetStringFormatTrimming(Gdiplus::StringTrimming trimming);
  Gdiplus::StringTrimming GetStringFormatTrimming();
  bool SetStringFormatHotkeyPrefix(Gdiplus::HotkeyPrefix prefix);
  Gdiplus::HotkeyPrefix GetStringFormatHotkeyPrefix();
  bool SetStringFormatTabStops(float first_offset, const std::vector<float>& tab_stops);
  // Returns the number of tab stops (0 with an empty array when there are none).
  int GetStringFormatTabStops(float& first_offset, std::vector<float>& tab_stops);
  bool SetStringFormatDigitSubstitution(Gdiplus::StringDigitSubstitute method, LANGID language);
  bool GetStringFormatDigitSubstitution(Gdiplus::StringDigitSubstitute& method, LANGID& language);
  bool SetStringFormatMeasurableCharacterRanges(const std::vector<CharacterRange>& ranges);
  int GetStringFormatMeasurableCharacterRangeCount();

 protected:
  Status DestroyNative(void* handle) override;

 private:
  Gdiplus::GpStringFormat* native() const { return As<Gdiplus::GpStringFormat>(); }
  bool CopyShared(Gdiplus::Status (WINAPI* get_shared)(Gdiplus::GpStringFormat**));
};

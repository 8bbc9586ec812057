/*
 * Wraps GDI+ font collections, font families, fonts and string formats over the flat functions
 * reached through Gdip(). Each class supplies its family's delete function, and each creation goes
 * through Create or CreateInto, which attach the result only on Ok. Objects that GDI+ keeps for
 * itself are cloned before a wrapper takes them: the installed collection's families and the
 * shared generic string formats. Each wrapper therefore deletes only its own copy. When a family
 * name is not found directly, the lookup falls back to a list of installed families, cached per
 * GDI+ start-up. Font's name-based creation builds a FontFamily first and then the font.
 */
#include "draw/font.h"

#include <cstring>

#include "draw/gdiplus_api.h"
#include "draw/native_handles.h"

// ---- FontCollection ----

Status FontCollection::DestroyNative(void* handle) {
  // The delete function takes a pointer to the pointer, so a local copy supplies the address.
  auto* collection = static_cast<gp::GpFontCollection*>(handle);
  return Gdip().GdipDeletePrivateFontCollection(&collection);
}

// An empty wrapper stands for the installed fonts; otherwise the wrapper's own private collection
// is used. Returns null when GDI+ cannot give the installed collection, and that status is
// recorded.
gp::GpFontCollection* FontCollection::Collection() {
  if (!IsEmpty()) return As<gp::GpFontCollection>();
  // The installed-fonts collection belongs to GDI+ and is never deleted.
  gp::GpFontCollection* installed = nullptr;
  return Check(Gdip().GdipNewInstalledFontCollection(&installed)) ? installed : nullptr;
}

// Returns 0 both when no collection is available and when the count cannot be read; GetLastStatus
// tells these cases apart.
int FontCollection::GetFontCollectionFamilyCount() {
  gp::GpFontCollection* collection = Collection();
  if (!collection) return 0;
  return Read<INT>([&](INT* out) { return Gdip().GdipGetFontCollectionFamilyCount(collection, out); });
}

int FontCollection::GetFontCollectionFamilyList(int count, std::vector<FontFamily>& families) {
  if (count < 1) return RejectArgument();
  // After clear and resize, every entry is a new, empty wrapper, so no entry keeps a family from
  // an earlier call.
  families.clear();
  families.resize(static_cast<std::size_t>(count));
  gp::GpFontCollection* collection = Collection();
  if (!collection) return 0;
  std::vector<gp::GpFontFamily*> found_families(static_cast<std::size_t>(count), nullptr);
  INT found = 0;
  // Example: count 5 on a collection with 3 families gives 5 entries, the last two left empty, and
  // a return of 3.
  if (!Check(Gdip().GdipGetFontCollectionFamilyList(collection, count, found_families.data(), &found))) return 0;
  // The listed families belong to the collection: each wrapper gets its own copy.
  for (INT i = 0; i < found && i < count; ++i) {
    gp::GpFontFamily* copy = nullptr;
    // A failed clone leaves that entry empty with its status recorded. The loop goes on, and the
    // return value still counts it.
    if (Check(Gdip().GdipCloneFontFamily(found_families[i], &copy))) families[i].SetNativeHandle(copy);
  }
  return found;
}

// ---- FontFamily ----

Status FontFamily::DestroyNative(void* handle) {
  return Gdip().GdipDeleteFontFamily(static_cast<gp::GpFontFamily*>(handle));
}

// Looks in `collection`, where null means the installed fonts. The fallback search runs only for
// the installed fonts, because the cached list holds nothing else.
bool FontFamily::CreateFromWideName(const WideText& name, const FontCollection* collection) {
  gp::GpFontCollection* native_collection = NativeOf<gp::GpFontCollection>(collection);
  // On failure Create leaves this wrapper empty and records the GDI+ error, which FindInstalled
  // then keeps as its result if nothing matches.
  if (Create<gp::GpFontFamily>(
          [&](auto out) { return Gdip().GdipCreateFontFamilyFromName(name.c_str(), native_collection, out); })) {
    return true;
  }
  // Some GDI+ versions (Wine's) list substituted families among the installed fonts but
  // do not find them by name: look the name up in the list itself.
  return !native_collection && FindInstalled(name);
}

namespace {

// The name is read once when the list is built; the family pointer is only borrowed from the
// installed collection.
struct InstalledFamily {
  WideText name;
  gp::GpFontFamily* family;  // belongs to the installed collection
};

// The installed families and their names, listed once per GDI+ start-up instead of at
// every lookup (each font made from a substituted name under Wine's GDI+ would otherwise
// list, copy and name every installed family). The installed collection and its families
// belong to GDI+ and live until it shuts down, so the list is read again when the start-up
// token has changed. Fonts are made on the UI thread only.
struct InstalledFamilies {
  // The token of the start-up the list was read under. `listed` stays false until a full read
  // succeeds.
  ULONG_PTR token = 0;
  bool listed = false;
  std::vector<InstalledFamily> families;
};

const std::vector<InstalledFamily>& ListInstalledFamilies() {
  static auto* cache = new InstalledFamilies;  // never destroyed: fonts may be made at exit
  ULONG_PTR token = GdiplusToken();
  // A new GDI+ start-up changes the token and forces a new read, because pointers from an earlier
  // start-up are no longer valid.
  if (cache->listed && cache->token == token) return cache->families;
  // Cleared first, so a failed read returns an empty list rather than stale pointers.
  cache->families.clear();
  cache->token = token;
  gp::GpFontCollection* installed = nullptr;
  INT count = 0, found = 0;
  // These calls bypass Check, so listing leaves no status behind. On any failure `listed` stays
  // false, and the next lookup tries again.
  if (Gdip().GdipNewInstalledFontCollection(&installed) != gp::Ok || !installed ||
      Gdip().GdipGetFontCollectionFamilyCount(installed, &count) != gp::Ok || count < 1)
    return cache->families;
  std::vector<gp::GpFontFamily*> families(static_cast<std::size_t>(count), nullptr);
  if (Gdip().GdipGetFontCollectionFamilyList(installed, count, families.data(), &found) != gp::Ok)
    return cache->families;
  for (INT i = 0; i < found && i < count; ++i) {
    WCHAR name[LF_FACESIZE] = {};
    // A null family, or one whose name cannot be read, is still listed, with an empty name.
    if (!families[i] || Gdip().GdipGetFamilyName(families[i], name, 0) != gp::Ok) name[0] = L'\0';
    // Forces a terminator even when GDI+ filled every unit of the buffer.
    name[LF_FACESIZE - 1] = L'\0';
    cache->families.push_back(InstalledFamily{name, families[i]});
  }
  // Set only here, after every listed family has been named.
  cache->listed = true;
  return cache->families;
}

}  // namespace

// The status of the failed by-name lookup is saved first, because a search that finds nothing
// should report that error rather than Ok. Names are compared without regard to case, and the
// first match wins.
bool FontFamily::FindInstalled(const WideText& name) {
  Status not_found = GetLastStatus();
  for (const InstalledFamily& installed : ListInstalledFamilies()) {
    if (installed.family && lstrcmpiW(installed.name.c_str(), name.c_str()) == 0) {
      // The wrapper owns its own copy of the collection's family.
      return Create<gp::GpFontFamily>([&](auto out) { return Gdip().GdipCloneFontFamily(installed.family, out); });
    }
  }
  // Restores the saved status as both this wrapper's and the layer's last status; the wrapper
  // stays empty.
  return Check(not_found);
}

// The ANSI name goes through the system code page; the W form takes UTF-16LE bytes up to the first
// NUL.
bool FontFamily::CreateFontFamilyFromName(const Text& name, const FontCollection* collection) {
  return CreateFromWideName(TextToWide(name), collection);
}

bool FontFamily::CreateFontFamilyFromNameW(const ByteSet& name, const FontCollection* collection) {
  return CreateFromWideName(WideFromBytes(name), collection);
}

bool FontFamily::GetGenericFontFamilySansSerif() {
  return Create<gp::GpFontFamily>([](auto out) { return Gdip().GdipGetGenericFontFamilySansSerif(out); });
}

bool FontFamily::GetGenericFontFamilySerif() {
  return Create<gp::GpFontFamily>([](auto out) { return Gdip().GdipGetGenericFontFamilySerif(out); });
}

bool FontFamily::GetGenericFontFamilyMonospace() {
  return Create<gp::GpFontFamily>([](auto out) { return Gdip().GdipGetGenericFontFamilyMonospace(out); });
}

// An empty FontCollection means the installed fonts, and only the first family is asked for. The
// move assignment deletes any family held before. Check(Ok) then makes both this wrapper's and the
// layer's status read Ok.
bool FontFamily::GetFirstInstalled() {
  FontCollection installed;
  std::vector<FontFamily> families;
  // A list call that fails returns 0, so `< 1` covers both failure and an empty collection. An
  // empty first entry means its clone failed.
  if (installed.GetFontCollectionFamilyList(1, families) < 1 || families[0].IsEmpty()) {
    return Check(gp::FontFamilyNotFound);
  }
  *this = std::move(families[0]);
  return Check(gp::Ok);
}

// On failure `target` is emptied and this wrapper is left unchanged.
bool FontFamily::CloneFontFamily(FontFamily& target) {
  return CreateInto<gp::GpFontFamily>(
      target, [&](auto out) { return Gdip().GdipCloneFontFamily(As<gp::GpFontFamily>(), out); });
}

// Returns all LF_FACESIZE units, 64 bytes, including the trailing NULs; readers cut at the first
// NUL. Returns an empty set only when GDI+ fails.
ByteSet FontFamily::GetFamilyNameW() {
  WCHAR name[LF_FACESIZE] = {};
  if (!Check(Gdip().GdipGetFamilyName(As<gp::GpFontFamily>(), name, 0))) return {};
  name[LF_FACESIZE - 1] = L'\0';
  ByteSet bytes(sizeof(name));
  std::memcpy(bytes.data(), name, sizeof(name));
  return bytes;
}

// An empty set only comes from a failed read, so it maps straight to empty text.
Text FontFamily::GetFamilyName() {
  ByteSet name = GetFamilyNameW();
  return name.empty() ? Text() : WideToText(WideFromBytes(name));
}

// False both when the style is absent and when the call failed; GetLastStatus tells these apart.
bool FontFamily::IsStyleAvailable(int style) {
  return ReadFlag([&](BOOL* out) { return Gdip().GdipIsStyleAvailable(As<gp::GpFontFamily>(), style, out); });
}

// This and the three metrics below read 16-bit design-unit values, widened to int, and return 0 on
// failure.
int FontFamily::GetEmHeight(int style) {
  return Read<UINT16>([&](UINT16* out) { return Gdip().GdipGetEmHeight(As<gp::GpFontFamily>(), style, out); });
}

int FontFamily::GetCellAscent(int style) {
  return Read<UINT16>([&](UINT16* out) { return Gdip().GdipGetCellAscent(As<gp::GpFontFamily>(), style, out); });
}

int FontFamily::GetCellDescent(int style) {
  return Read<UINT16>([&](UINT16* out) { return Gdip().GdipGetCellDescent(As<gp::GpFontFamily>(), style, out); });
}

int FontFamily::GetLineSpacing(int style) {
  return Read<UINT16>([&](UINT16* out) { return Gdip().GdipGetLineSpacing(As<gp::GpFontFamily>(), style, out); });
}

// ---- Font ----

Status Font::DestroyNative(void* handle) { return Gdip().GdipDeleteFont(static_cast<gp::GpFont*>(handle)); }

bool Font::CreateFont(const FontFamily& family, float size, int style, Unit unit) {
  return Create<gp::GpFont>([&](auto out) { return Gdip().GdipCreateFont(FamilyOf(family), size, style, unit, out); });
}

bool Font::CreateFromLogfont(HDC dc, const LOGFONTA& logfont) {
  return Create<gp::GpFont>([&](auto out) { return Gdip().GdipCreateFontFromLogfontA(dc, &logfont, out); });
}

// GetObjectA must fill the whole LOGFONTA; otherwise this returns false without touching the
// wrapper or any status. The screen DC is fetched only for the conversion and released afterwards.
bool Font::CreateDefaultGuiFont() {
  LOGFONTA logfont = {};
  if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof(logfont), &logfont) != sizeof(logfont)) return false;
  HDC screen = GetDC(nullptr);
  bool created = CreateFromLogfont(screen, logfont);
  if (screen) ReleaseDC(nullptr, screen);
  return created;
}

// The name makes a round trip through UTF-16LE bytes, which keeps its units up to the first NUL.
// The family is local and its own handle is released when it goes out of scope.
bool Font::CreateFromWideName(const WideText& name, float size, int style, Unit unit) {
  // The family is looked up by name, then among the installed families (Wine's GDI+ lists
  // substitutes it does not find by name). A face that is not there makes no font: the
  // caller decides on a fallback (Control::SetFont does).
  FontFamily family;
  if (!family.CreateFontFamilyFromNameW(BytesFromWide(name))) {
    // Without this, a font held from before would survive a failed creation. Check runs after
    // Delete, so the family's error, not the delete result, is left as the last status.
    Delete();
    return Check(family.GetLastStatus());
  }
  return CreateFont(family, size, style, unit);
}

bool Font::CreateFromFamilyName(const Text& name, float size, int style, Unit unit) {
  return CreateFromWideName(TextToWide(name), size, style, unit);
}

bool Font::CreateFromFamilyNameW(const ByteSet& name, float size, int style, Unit unit) {
  return CreateFromWideName(WideFromBytes(name), size, style, unit);
}

bool Font::CreateFontFromDC(HDC dc) {
  return Create<gp::GpFont>([&](auto out) { return Gdip().GdipCreateFontFromDC(dc, out); });
}

// With a null font, or a font whose LOGFONTA cannot be read, the font selected into `dc` is used.
bool Font::CreateFontFromGdiFont(HDC dc, HFONT font) {
  LOGFONTA logfont = {};
  if (font && GetObjectA(font, sizeof(logfont), &logfont) == sizeof(logfont)) return CreateFromLogfont(dc, logfont);
  return CreateFontFromDC(dc);
}

bool Font::CreateFontFromLogfontA(HDC dc, const LOGFONTA* logfont) {
  return logfont ? CreateFromLogfont(dc, *logfont) : CreateFontFromDC(dc);
}

bool Font::CreateFontFromLogfontW(HDC dc, const LOGFONTW* logfont) {
  if (!logfont) return CreateFontFromDC(dc);
  return Create<gp::GpFont>([&](auto out) { return Gdip().GdipCreateFontFromLogfontW(dc, logfont, out); });
}

bool Font::CloneFont(Font& target) {
  return CreateInto<gp::GpFont>(target, [&](auto out) { return Gdip().GdipCloneFont(As<gp::GpFont>(), out); });
}

// The buffer must hold at least a LOGFONTA. Only its first sizeof(LOGFONTA) bytes are written, and
// only on success; the rest stays untouched.
bool Font::GetLogFontA(Graphics& graphics, ByteSet& logfont) {
  if (logfont.size() < sizeof(LOGFONTA)) return RejectArgument();
  LOGFONTA read = {};
  if (!Check(Gdip().GdipGetLogFontA(As<gp::GpFont>(), GraphicsOf(graphics), &read))) return false;
  std::memcpy(logfont.data(), &read, sizeof(read));
  return true;
}

bool Font::GetLogFontW(Graphics& graphics, LOGFONTW* logfont) {
  if (!logfont) return RejectArgument();
  return Check(Gdip().GdipGetLogFontW(As<gp::GpFont>(), GraphicsOf(graphics), logfont));
}

// `target` receives the family of this font and owns it; on failure `target` is emptied.
bool Font::GetFamily(FontFamily& target) {
  return CreateInto<gp::GpFontFamily>(target, [&](auto out) { return Gdip().GdipGetFamily(As<gp::GpFont>(), out); });
}

// This getter and the ones below return 0 on failure; for the unit, that is the enum's zero value.
int Font::GetFontStyle() {
  return Read<INT>([&](INT* out) { return Gdip().GdipGetFontStyle(As<gp::GpFont>(), out); });
}

float Font::GetFontSize() {
  return Read<float>([&](float* out) { return Gdip().GdipGetFontSize(As<gp::GpFont>(), out); });
}

Unit Font::GetFontUnit() {
  return Read<Unit>([&](Unit* out) { return Gdip().GdipGetFontUnit(As<gp::GpFont>(), out); });
}

float Font::GetFontHeight(const Graphics& graphics) {
  return Read<float>([&](float* out) { return Gdip().GdipGetFontHeight(As<gp::GpFont>(), GraphicsOf(graphics), out); });
}

float Font::GetFontHeightGivenDPI(float dpi) {
  return Read<float>([&](float* out) { return Gdip().GdipGetFontHeightGivenDPI(As<gp::GpFont>(), dpi, out); });
}

// ---- StringFormat ----

Status StringFormat::DestroyNative(void* handle) {
  return Gdip().GdipDeleteStringFormat(static_cast<gp::GpStringFormat*>(handle));
}

bool StringFormat::CreateStringFormat(int flags, LANGID language) {
  return Create<gp::GpStringFormat>([&](auto out) { return Gdip().GdipCreateStringFormat(flags, language, out); });
}

// The getters return formats that GDI+ keeps for itself, so the wrapper takes a clone. A failed or
// null result empties the wrapper.
bool StringFormat::CopyShared(gp::Status(WINAPI* get_shared)(gp::GpStringFormat**)) {
  gp::GpStringFormat* shared = nullptr;
  if (!Check(get_shared(&shared)) || !shared) {
    Delete();
    return false;
  }
  // On success Create replaces any format held before.
  return Create<gp::GpStringFormat>([&](auto out) { return Gdip().GdipCloneStringFormat(shared, out); });
}

bool StringFormat::StringFormatGetGenericDefault() { return CopyShared(Gdip().GdipStringFormatGetGenericDefault); }

bool StringFormat::StringFormatGetGenericTypographic() {
  return CopyShared(Gdip().GdipStringFormatGetGenericTypographic);
}

bool StringFormat::CloneStringFormat(StringFormat& target) {
  return CreateInto<gp::GpStringFormat>(target, [&](auto out) { return Gdip().GdipCloneStringFormat(native(), out); });
}

bool StringFormat::SetStringFormatFlags(int flags) { return Check(Gdip().GdipSetStringFormatFlags(native(), flags)); }

int StringFormat::GetStringFormatFlags() {
  return Read<INT>([&](INT* out) { return Gdip().GdipGetStringFormatFlags(native(), out); });
}

bool StringFormat::SetStringFormatAlign(gp::StringAlignment align) {
  return Check(Gdip().GdipSetStringFormatAlign(native(), align));
}

gp::StringAlignment StringFormat::GetStringFormatAlign() {
  return Read<gp::StringAlignment>([&](auto out) { return Gdip().GdipGetStringFormatAlign(native(), out); });
}

bool StringFormat::SetStringFormatLineAlign(gp::StringAlignment align) {
  return Check(Gdip().GdipSetStringFormatLineAlign(native(), align));
}

gp::StringAlignment StringFormat::GetStringFormatLineAlign() {
  return Read<gp::StringAlignment>([&](auto out) { return Gdip().GdipGetStringFormatLineAlign(native(), out); });
}

bool StringFormat::SetStringFormatTrimming(gp::StringTrimming trimming) {
  return Check(Gdip().GdipSetStringFormatTrimming(native(), trimming));
}

gp::StringTrimming StringFormat::GetStringFormatTrimming() {
  return Read<gp::StringTrimming>([&](auto out) { return Gdip().GdipGetStringFormatTrimming(native(), out); });
}

bool StringFormat::SetStringFormatHotkeyPrefix(gp::HotkeyPrefix prefix) {
  return Check(Gdip().GdipSetStringFormatHotkeyPrefix(native(), prefix));
}

// Read as INT and then cast to the enum, which is the type the GDI+ call fills.
gp::HotkeyPrefix StringFormat::GetStringFormatHotkeyPrefix() {
  return static_cast<gp::HotkeyPrefix>(
      Read<INT>([&](INT* out) { return Gdip().GdipGetStringFormatHotkeyPrefix(native(), out); }));
}

// An empty vector is refused with InvalidParameter; the count passed to GDI+ is the vector's size.
bool StringFormat::SetStringFormatTabStops(float first_offset, const std::vector<float>& tab_stops) {
  return WithArray<float>(tab_stops, [&](const float* stops, INT count) {
    return Gdip().GdipSetStringFormatTabStops(native(), first_offset, count, stops);
  });
}

// The offset is staged so that `first_offset` changes only on success. With no tab stops, `fill`
// is skipped, so the result is 0 with an offset of 0, the same as a failure apart from the status.
int StringFormat::GetStringFormatTabStops(float& first_offset, std::vector<float>& tab_stops) {
  float offset = 0;
  bool read = ReadArray(
      tab_stops, [&](INT* count) { return Gdip().GdipGetStringFormatTabStopCount(native(), count); },
      [&](float* stops, INT count) { return Gdip().GdipGetStringFormatTabStops(native(), count, &offset, stops); });
  if (!read) return 0;
  first_offset = offset;
  return static_cast<int>(tab_stops.size());
}

// GDI+ takes the language before the method, which is the reverse of this signature's order.
bool StringFormat::SetStringFormatDigitSubstitution(gp::StringDigitSubstitute method, LANGID language) {
  return Check(Gdip().GdipSetStringFormatDigitSubstitution(native(), language, method));
}

// Both outputs are staged, so the caller's values stay unchanged when the call fails.
bool StringFormat::GetStringFormatDigitSubstitution(gp::StringDigitSubstitute& method, LANGID& language) {
  gp::StringDigitSubstitute read_method = gp::StringDigitSubstituteUser;
  LANGID read_language = 0;
  if (!Check(Gdip().GdipGetStringFormatDigitSubstitution(native(), &read_language, &read_method))) return false;
  method = read_method;
  language = read_language;
  return true;
}

bool StringFormat::SetStringFormatMeasurableCharacterRanges(const std::vector<CharacterRange>& ranges) {
  // Each CharacterRange is copied into GDI+'s record of the same layout before the call.
  return WithArray<gp::CharacterRange>(ranges, [&](const gp::CharacterRange* data, INT count) {
    return Gdip().GdipSetStringFormatMeasurableCharacterRanges(native(), count, data);
  });
}

int StringFormat::GetStringFormatMeasurableCharacterRangeCount() {
  return Read<INT>([&](INT* out) { return Gdip().GdipGetStringFormatMeasurableCharacterRangeCount(native(), out); });
}

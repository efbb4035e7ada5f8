// Face lookup through fontconfig.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/fonts/fonts.h"

namespace zarvo::fonts {
namespace {

// FcInit runs once per process even with concurrent callers; both public lookups call this first.
void EnsureFontconfig() {
  static std::once_flag once;
  std::call_once(once, [] { FcInit(); });
}

// Lowers byte by byte through unsigned char, so bytes above 127 never reach tolower as negative
// values. It is used for alias matching and for the family sort.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// forceBold turns bold on for the mapped family even when the request was not bold.
struct Alias {
  const char* windowsName;
  const char* family;
  bool forceBold;
};

// Windows faces that fontconfig's own aliases do not cover. The system fonts map to DejaVu Sans
// Mono Bold: heavy, monospaced and present wherever fonts-dejavu-core is.
constexpr Alias kAliases[] = {
    {"fixedsys", "DejaVu Sans Mono", true},
    {"system", "DejaVu Sans Mono", true},
    {"terminal", "DejaVu Sans Mono", false},
    {"courier", "Liberation Mono", false},
    {"lucida console", "Liberation Mono", false},
    {"consolas", "Liberation Mono", false},
    {"ms sans serif", "Liberation Sans", false},
    {"microsoft sans serif", "Liberation Sans", false},
    {"tahoma", "Liberation Sans", false},
    {"verdana", "DejaVu Sans", false},
    {"segoe ui", "Liberation Sans", false},
    {"ms serif", "Liberation Serif", false},
    {"georgia", "Liberation Serif", false},
};

// Charsets not listed here, ANSI and symbol among them, add no language to the pattern.
const char* LangOfCharSet(int charSet) {
  switch (charSet) {
    case SHIFTJIS_CHARSET: return "ja";
    case HANGUL_CHARSET: return "ko";
    case GB2312_CHARSET: return "zh-cn";
    case CHINESEBIG5_CHARSET: return "zh-tw";
    case GREEK_CHARSET: return "el";
    case TURKISH_CHARSET: return "tr";
    case HEBREW_CHARSET: return "he";
    case ARABIC_CHARSET: return "ar";
    case RUSSIAN_CHARSET: return "ru";
    case THAI_CHARSET: return "th";
    default: return nullptr;
  }
}

// Lets unique_ptr destroy fontconfig patterns on every return path.
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

// The alias table is matched case-insensitively and the first hit wins. The pattern then carries
// family, weight, slant, scalability and an optional language. FcFontMatch picks the nearest
// installed font even when the family differs, so failure means no match at all or a match without
// a file. out is written only on success.
bool MatchFace(const std::string& name, bool bold, bool italic, int charSet, FaceMatch* out) {
  EnsureFontconfig();
  std::string family = name;
  const std::string lower = Lower(name);
  for (const Alias& alias : kAliases) {
    if (lower == alias.windowsName) {
      family = alias.family;
      bold = bold || alias.forceBold;
      break;
    }
  }
  // An empty name falls back to one fixed default family.
  if (family.empty()) family = "DejaVu Sans";

  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return false;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (const char* lang = LangOfCharSet(charSet)) {
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  }
  // Configuration substitution, then defaults, must run on the pattern before matching, so that
  // configured aliases and default values take part.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return false;

  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  FaceMatch m;
  m.file = reinterpret_cast<const char*>(file);
  int index = 0;
  // The face index within a collection file; it stays 0 when the match has none.
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) m.index = index;
  FcChar8* fam = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &fam) == FcResultMatch && fam) {
    m.family = reinterpret_cast<const char*>(fam);
  }
  // The initial values stand when the match lacks a property, so a missing weight reads as regular
  // and a missing slant as roman.
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
  FcPatternGetInteger(match.get(), FC_SPACING, 0, &spacing);
  // Demibold or heavier counts as bold, and any non-roman slant, oblique included, counts as
  // italic.
  m.faceIsBold = weight >= FC_WEIGHT_DEMIBOLD;
  m.faceIsItalic = slant != FC_SLANT_ROMAN;
  m.monospace = spacing == FC_MONO || spacing == FC_CHARCELL;
  *out = std::move(m);
  return true;
}

// An empty pattern lists every installed font, fetching only the family property and taking each
// font's first family name. Output is empty if any fontconfig call fails.
std::vector<std::string> ListFontFamilies() {
  EnsureFontconfig();
  std::vector<std::string> names;
  PatternPtr pattern(FcPatternCreate());
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (!pattern || !objects) {
    if (objects) FcObjectSetDestroy(objects);
    return names;
  }
  FcFontSet* set = FcFontList(nullptr, pattern.get(), objects);
  FcObjectSetDestroy(objects);
  if (!set) return names;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* fam = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch && fam) {
      names.emplace_back(reinterpret_cast<const char*>(fam));
    }
  }
  FcFontSetDestroy(set);
  // Sorts case-insensitively with ties broken by byte order, so exact duplicates end up adjacent
  // for unique. Names differing only in case are both kept.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace zarvo::fonts

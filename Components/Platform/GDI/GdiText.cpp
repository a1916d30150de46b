// Fonts and text of the GDI module: pango lays text out with fontconfig's
// fonts through cairo; FreeType reads the design metrics (Windows ascent
// and descent from the OS/2 table, the line gap from the horizontal
// header) so that cell metrics are those the original platform reports.
#include "Components/Platform/GDI/GdiPrivate.h"
#include "Components/Platform/GDI/GdiTextPrivate.h"

#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#if defined(KT_ASAN_BUILD)
#include <sanitizer/lsan_interface.h>

#include <cstdlib>
#endif

using namespace PlatGdi;

namespace {

using Design = FontDesign;

struct Fonts {
    std::recursive_mutex mutex;
    FcConfig* config = nullptr; ///< null: fontconfig's current one
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    FT_Library ft = nullptr;
    std::map<std::string, Design> designs;
    std::map<std::string, bool> families;
};

Fonts& fonts() {
    static auto* f = new Fonts;
    return *f;
}

FcConfig* config();

// Drops the context and the font map; the caller holds the fonts' mutex.
void dropFontMap(Fonts& f) {
    if (f.context)
        g_object_unref(f.context);
    if (f.map)
        g_object_unref(f.map);
    f.context = nullptr;
    f.map = nullptr;
}

// The font map's caches hold the patterns of the fonts in use, whose parts
// the leak checker cannot reach (see FontCacheFill). Pango matches font sets
// on threads of its own ("[pango] FcFontSetMatch"), where no fill is held,
// so in the sanitized build the map and its caches go before the check.
void releaseFontMap() {
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    dropFontMap(f);
}

PangoContext* context() {
    Fonts& f = fonts();
    if (!f.map) {
        static const bool releasing = (FontCacheFill::releaseBeforeLeakCheck(releaseFontMap), true);
        (void)releasing;
        // The configuration is read here, not on the font map's own start
        // thread, whose allocations the fill would not cover.
        const FontCacheFill filling;
        (void)config();
        f.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (f.config && PANGO_IS_FC_FONT_MAP(f.map))
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(f.map), f.config);
        f.context = pango_font_map_create_context(f.map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(f.context, options);
        cairo_font_options_destroy(options);
    }
    return f.context;
}

FcConfig* config() {
    Fonts& f = fonts();
    if (f.config)
        return f.config;
    // The first call reads fontconfig's configuration and font lists.
    const FontCacheFill filling;
    return FcConfigGetCurrent();
}

std::string asciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The family's name as fontconfig spells it, when it has scalable faces
// under exactly that name (ASCII case ignored).
bool familyExists(const std::string& family, std::string* spelled) {
    Fonts& f = fonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* set = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* list = FcFontList(config(), pattern, set);
    bool found = false;
    std::string wanted = asciiLower(family);
    for (int i = 0; list && i < list->nfont && !found; ++i) {
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(list->fonts[i], FC_FAMILY, n, &name) == FcResultMatch;
             ++n)
            if (asciiLower(reinterpret_cast<const char*>(name)) == wanted) {
                *spelled = reinterpret_cast<const char*>(name);
                found = true;
                break;
            }
    }
    if (list)
        FcFontSetDestroy(list);
    FcObjectSetDestroy(set);
    FcPatternDestroy(pattern);
    (void)f;
    return found;
}

// The family a LOGFONTW face name stands for; empty when unknown.
std::string resolveFamily(const std::u16string& face) {
    std::string name = platToUtf8(face);
    std::string lower = asciiLower(name);
    if (lower.empty() || lower == "arial" || lower == "ms shell dlg" || lower == "ms shell dlg 2")
        name = "Liberation Sans";
    else if (lower == "impact")
        name = "DejaVu Sans Condensed";
    std::string spelled;
    return familyExists(name, &spelled) ? spelled : std::string();
}

// Every scalable face of the configuration: family, bold, italic.
struct ListedFace {
    std::string family;
    FontFace face;
};
std::vector<ListedFace> listFaces(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (family)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* set = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* list = FcFontList(config(), pattern, set);
    std::vector<ListedFace> out;
    for (int i = 0; list && i < list->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(list->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch)
            continue;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(list->fonts[i], FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(list->fonts[i], FC_SLANT, 0, &slant);
        out.push_back(ListedFace{reinterpret_cast<const char*>(name),
                                 FontFace{weight >= FC_WEIGHT_BOLD, slant != FC_SLANT_ROMAN}});
    }
    if (list)
        FcFontSetDestroy(list);
    FcObjectSetDestroy(set);
    FcPatternDestroy(pattern);
    return out;
}

Design designOf(const std::string& family, bool bold, bool italic) {
    Fonts& f = fonts();
    std::string key = family + (bold ? "/b" : "/r") + (italic ? "i" : "");
    auto it = f.designs.find(key);
    if (it != f.designs.end())
        return it->second;
    Design d;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config(), pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (!f.ft)
            FT_Init_FreeType(&f.ft);
        FT_Face face = nullptr;
        if (f.ft && FT_New_Face(f.ft, reinterpret_cast<const char*>(file), index, &face) == 0) {
            d.upem = face->units_per_EM;
            auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
            if (os2 && os2->version != 0xFFFF) {
                d.winAscent = os2->usWinAscent;
                d.winDescent = os2->usWinDescent;
                d.avgWidth = os2->xAvgCharWidth;
            } else {
                d.winAscent = face->ascender;
                d.winDescent = -face->descender;
            }
            d.lineGap = hhea ? hhea->Line_Gap : 0;
            d.maxWidth = static_cast<int>(face->bbox.xMax - face->bbox.xMin);
            FT_Done_Face(face);
        }
    }
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    f.designs[key] = d;
    return d;
}

/// A font as the context has it selected: pango's description and the
/// cell metrics in pixels.
struct Resolved {
    std::string family;
    bool bold = false;
    bool italic = false;
    double em = 11;
    Design design;
    int ascent = 0;
    int descent = 0;
    PangoFontDescription* description = nullptr;
    ~Resolved() {
        if (description)
            pango_font_description_free(description);
    }
};

void resolve(const LOGFONTW& lf, Resolved* r) {
    RealizedFont realized;
    realizeLogFont(lf, &realized);
    r->family = realized.family;
    r->bold = realized.bold;
    r->italic = realized.italic;
    r->em = realized.emPixels;
    r->design = designOf(r->family, r->bold, r->italic);
    const Design& d = r->design;
    r->ascent = static_cast<int>(std::lround(d.winAscent * r->em / d.upem));
    r->descent = static_cast<int>(std::lround(d.winDescent * r->em / d.upem));
    r->description = pango_font_description_new();
    pango_font_description_set_family(r->description, r->family.c_str());
    pango_font_description_set_weight(r->description,
                                      r->bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(r->description,
                                     r->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(r->description, r->em * PANGO_SCALE);
}

LOGFONTW logFontOf(HDC dc) {
    std::lock_guard lock(objectsMutex());
    HGDIOBJ handle = dc ? stateOf(dc).current.font : GetStockObject(DEFAULT_GUI_FONT);
    Font* f = findAs<Font>(handle, Type::Font);
    if (!f)
        f = findAs<Font>(GetStockObject(DEFAULT_GUI_FONT), Type::Font);
    return f->logFont;
}

PangoLayout* layoutFor(const Resolved& r, const std::string& text) {
    PangoLayout* layout = pango_layout_new(context());
    pango_layout_set_font_description(layout, r.description);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

/// The layout's logical extents in pixels.
PangoRectangle logicalExtents(PangoLayout* layout) {
    PangoRectangle logical;
    const FontCacheFill filling;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return logical;
}

/// Draws the layout's coverage in a colour with its top-left corner at the
/// device point (the cell top of its first line), blending into the
/// target, clipped also to `box` when given.
void paintLayout(const Target& t, PangoLayout* layout, const Resolved& r, int x, int y,
                 COLORREF color, const RECT* box) {
    PangoRectangle ink, logical;
    int baseline;
    {
        const FontCacheFill filling;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
    }
    int shift = r.ascent - baseline;
    int left = std::min(ink.x, 0) - 1, top = std::min(ink.y, 0) - 1;
    int width = std::max(ink.x + ink.width, logical.width) - left + 2;
    int height = std::max(ink.y + ink.height, logical.height) - top + 2;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_move_to(cr, -left, -top);
    fillingFontCaches([&] { pango_cairo_show_layout(cr, layout); });
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    uint32_t cr8 = GetRValue(color), cg8 = GetGValue(color), cb8 = GetBValue(color);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            uint32_t a = data[j * stride + i];
            if (!a)
                continue;
            int dx = x + left + i, dy = y + shift + top + j;
            if (box && (dx < box->left || dx >= box->right || dy < box->top || dy >= box->bottom))
                continue;
            int tx = dx + t.origin.x, ty = dy + t.origin.y;
            bool inside = false;
            for (const RECT& c : t.clip)
                if (tx >= c.left && tx < c.right && ty >= c.top && ty < c.bottom)
                    inside = true;
            if (!inside)
                continue;
            uint32_t* p = t.at(tx, ty);
            uint32_t d = *p;
            uint32_t outR = mul255(cr8, a) + mul255((d >> 16) & 0xFF, 255 - a);
            uint32_t outG = mul255(cg8, a) + mul255((d >> 8) & 0xFF, 255 - a);
            uint32_t outB = mul255(cb8, a) + mul255(d & 0xFF, 255 - a);
            *p = 0xFF000000u | (outR << 16) | (outG << 8) | outB;
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    touched(t, RECT{x + left + t.origin.x, y + shift + top + t.origin.y,
                    x + left + width + t.origin.x, y + shift + top + height + t.origin.y});
}

std::string utf8Of(LPCWSTR text, int count) {
    if (!text)
        return {};
    size_t n = count < 0 ? platStrLen16(text) : static_cast<size_t>(count);
    return platToUtf8(std::u16string_view(text, n));
}

// Removes "&" prefixes ("&&" stays one "&").
std::string withoutPrefixes(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            out.push_back(s[i]);
        } else if (s[i] != '&') {
            out.push_back(s[i]);
        }
    }
    return out;
}

int lineHeight(const Resolved& r) {
    return r.ascent + r.descent;
}

} // namespace

bool platUseFontConfigFile(const char* path) {
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    FcConfig* next = nullptr;
    if (path) {
        // Kept until the next call replaces it.
        const FontCacheFill filling;
        next = FcConfigCreate();
        if (!FcConfigParseAndLoad(next, reinterpret_cast<const FcChar8*>(path), FcTrue) ||
            !FcConfigBuildFonts(next)) {
            FcConfigDestroy(next);
            return false;
        }
    }
    dropFontMap(f);
    if (f.config)
        FcConfigDestroy(f.config);
    f.config = next;
    f.designs.clear();
    return true;
}

bool platFontDesignMetrics(LPCWSTR family, bool bold, bool italic, PlatFontDesignMetrics* out) {
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    std::string name = resolveFamily(family ? std::u16string(family) : std::u16string());
    if (name.empty() || !out)
        return false;
    Design d = designOf(name, bold, italic);
    out->emHeight = d.upem;
    out->cellAscent = d.winAscent;
    out->cellDescent = d.winDescent;
    out->lineSpacing = d.winAscent + d.winDescent + d.lineGap;
    return true;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm) {
    if (!tm || !validDc(dc))
        return FALSE;
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    LOGFONTW lf = logFontOf(dc);
    Resolved r;
    resolve(lf, &r);
    const Design& d = r.design;
    *tm = TEXTMETRICW{};
    tm->tmAscent = r.ascent;
    tm->tmDescent = r.descent;
    tm->tmHeight = r.ascent + r.descent;
    tm->tmInternalLeading = tm->tmHeight - static_cast<LONG>(std::lround(r.em));
    tm->tmExternalLeading = static_cast<LONG>(std::lround(d.lineGap * r.em / d.upem));
    tm->tmAveCharWidth = static_cast<LONG>(std::lround(d.avgWidth * r.em / d.upem));
    tm->tmMaxCharWidth = static_cast<LONG>(std::lround(d.maxWidth * r.em / d.upem));
    tm->tmWeight = r.bold ? FW_BOLD : FW_NORMAL;
    tm->tmItalic = r.italic ? 1 : 0;
    tm->tmPitchAndFamily = 0x06; // variable pitch, TrueType
    tm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

int GetTextFaceW(HDC dc, int count, LPWSTR name) {
    if (!validDc(dc))
        return 0;
    LOGFONTW lf = logFontOf(dc);
    std::u16string face = lf.lfFaceName;
    if (!name || count <= 0)
        return static_cast<int>(face.size()) + 1;
    int n = std::min<int>(static_cast<int>(face.size()), count - 1);
    std::copy(face.begin(), face.begin() + n, name);
    name[n] = 0;
    return n;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    if (!size || !validDc(dc) || count < 0)
        return FALSE;
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    Resolved r;
    resolve(logFontOf(dc), &r);
    PangoLayout* layout = layoutFor(r, utf8Of(text, count));
    const PangoRectangle logical = logicalExtents(layout);
    g_object_unref(layout);
    size->cx = count ? logical.width : 0;
    size->cy = lineHeight(r);
    return TRUE;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT*) {
    Target t;
    if (!validDc(dc) || !targetOf(dc, &t))
        return FALSE;
    State& s = stateOf(dc).current;
    if ((options & ETO_OPAQUE) && rect)
        fillColor(t, *rect, s.bkColor);
    if (!text || count == 0)
        return TRUE;
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    Resolved r;
    resolve(logFontOf(dc), &r);
    PangoLayout* layout = layoutFor(r, utf8Of(text, static_cast<int>(count)));
    const PangoRectangle logical = logicalExtents(layout);
    int width = logical.width;
    int left = x, top = y;
    UINT align = s.textAlign;
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= r.ascent;
    else if (align & TA_BOTTOM)
        top -= lineHeight(r);
    if (s.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
        RECT box{left, top, left + width, top + lineHeight(r)};
        fillColor(t, box, s.bkColor);
    }
    paintLayout(t, layout, r, left, top, s.textColor, (options & ETO_CLIPPED) ? rect : nullptr);
    g_object_unref(layout);
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    if (count < 0)
        return FALSE;
    return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    if (!rect || !validDc(dc))
        return 0;
    // Looked up before the font lock: a window context's pixels are found
    // under the window lock, which comes first.
    Target t;
    const bool drawable = !(format & DT_CALCRECT) && targetOf(dc, &t);
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    std::string utf8 = utf8Of(text, count);
    if (!(format & DT_NOPREFIX))
        utf8 = withoutPrefixes(utf8);
    Resolved r;
    resolve(logFontOf(dc), &r);
    PangoLayout* layout = layoutFor(r, utf8);
    int boxWidth = rect->right - rect->left;
    if (format & DT_SINGLELINE) {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    } else if (format & DT_WORDBREAK) {
        pango_layout_set_width(layout, std::max(boxWidth, 1) * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT)) {
        pango_layout_set_width(layout, std::max(boxWidth, 1) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    const int lines = fillingFontCaches([&] { return pango_layout_get_line_count(layout); });
    const PangoRectangle logical = logicalExtents(layout);
    int height = lines * lineHeight(r);
    if (format & DT_CALCRECT) {
        rect->right = rect->left + logical.width;
        rect->bottom = rect->top + height;
        g_object_unref(layout);
        return height;
    }
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    if (format & DT_CENTER)
        alignment = PANGO_ALIGN_CENTER;
    else if (format & DT_RIGHT)
        alignment = PANGO_ALIGN_RIGHT;
    int x = rect->left;
    if (pango_layout_get_width(layout) < 0) {
        if (alignment == PANGO_ALIGN_CENTER)
            x += (boxWidth - logical.width) / 2;
        else if (alignment == PANGO_ALIGN_RIGHT)
            x += boxWidth - logical.width;
    } else {
        pango_layout_set_alignment(layout, alignment);
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y += (rect->bottom - rect->top - height) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - height;
    }
    if (drawable) {
        State& s = stateOf(dc).current;
        if (s.bkMode == OPAQUE)
            fillColor(t, RECT{x, y, x + logical.width, y + height}, s.bkColor);
        paintLayout(t, layout, r, x, y, s.textColor, (format & DT_NOCLIP) ? nullptr : rect);
    }
    g_object_unref(layout);
    return height;
}

int EnumFontFamiliesExW(HDC, LOGFONTW* font, FONTENUMPROCW proc, LPARAM lParam, DWORD) {
    if (!proc)
        return 0;
    Fonts& f = fonts();
    std::unique_lock lock(f.mutex);
    std::string family = font ? platToUtf8(std::u16string(font->lfFaceName)) : std::string();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* set =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* list = FcFontList(config(), pattern, set);
    struct Face {
        ENUMLOGFONTEXW elf;
        NEWTEXTMETRICEXW ntm;
    };
    std::vector<Face> faces;
    std::map<std::string, size_t> firstOfFamily;
    std::string wanted = asciiLower(family);
    for (int i = 0; list && i < list->nfont; ++i) {
        FcChar8 *name = nullptr, *style = nullptr, *full = nullptr;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(list->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch)
            continue;
        std::string fam = reinterpret_cast<const char*>(name);
        if (!wanted.empty() && asciiLower(fam) != wanted)
            continue;
        FcPatternGetString(list->fonts[i], FC_STYLE, 0, &style);
        FcPatternGetString(list->fonts[i], FC_FULLNAME, 0, &full);
        FcPatternGetInteger(list->fonts[i], FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(list->fonts[i], FC_SLANT, 0, &slant);
        Face face;
        auto copy = [](const std::string& s, WCHAR* out, size_t size) {
            std::u16string u = platToUtf16(s);
            size_t n = std::min(u.size(), size - 1);
            std::copy(u.begin(), u.begin() + static_cast<ptrdiff_t>(n), out);
            out[n] = 0;
        };
        copy(fam, face.elf.elfLogFont.lfFaceName, LF_FACESIZE);
        copy(full ? reinterpret_cast<const char*>(full) : fam, face.elf.elfFullName,
             LF_FULLFACESIZE);
        copy(style ? reinterpret_cast<const char*>(style) : "Regular", face.elf.elfStyle,
             LF_FACESIZE);
        face.elf.elfLogFont.lfWeight = weight >= FC_WEIGHT_BOLD ? FW_BOLD : FW_NORMAL;
        face.elf.elfLogFont.lfItalic = slant != FC_SLANT_ROMAN ? 1 : 0;
        face.elf.elfLogFont.lfCharSet = ANSI_CHARSET;
        face.elf.elfLogFont.lfOutPrecision = 3;
        face.elf.elfLogFont.lfQuality = 1;
        face.elf.elfLogFont.lfPitchAndFamily = 0x02;
        Design d = designOf(fam, weight >= FC_WEIGHT_BOLD, slant != FC_SLANT_ROMAN);
        face.ntm.ntmTm.tmWeight = face.elf.elfLogFont.lfWeight;
        face.ntm.ntmTm.tmItalic = face.elf.elfLogFont.lfItalic;
        face.ntm.ntmTm.ntmSizeEM = static_cast<UINT>(d.upem);
        face.ntm.ntmTm.ntmCellHeight = static_cast<UINT>(d.winAscent + d.winDescent);
        face.ntm.ntmTm.ntmAvgWidth = static_cast<UINT>(d.avgWidth);
        if (wanted.empty()) {
            // One entry per family (its regular face when it has one).
            auto it = firstOfFamily.find(fam);
            bool regular = weight < FC_WEIGHT_BOLD && slant == FC_SLANT_ROMAN;
            if (it != firstOfFamily.end()) {
                if (regular)
                    faces[it->second] = face;
                continue;
            }
            firstOfFamily[fam] = faces.size();
        }
        faces.push_back(face);
    }
    if (list)
        FcFontSetDestroy(list);
    FcObjectSetDestroy(set);
    FcPatternDestroy(pattern);
    lock.unlock();
    int result = 1;
    for (const Face& face : faces) {
        result = proc(&face.elf.elfLogFont, &face.ntm.ntmTm, TRUETYPE_FONTTYPE, lParam);
        if (!result)
            break;
    }
    return faces.empty() ? 1 : result;
}

int platMenuTextWidth(const std::u16string& text) {
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    Resolved r;
    resolve(logFontOf(nullptr), &r);
    PangoLayout* layout = layoutFor(r, platToUtf8(text));
    const PangoRectangle logical = logicalExtents(layout);
    g_object_unref(layout);
    return logical.width;
}

namespace {

void menuText(const Target& t, const RECT& rect, const std::u16string& text, COLORREF color) {
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    Resolved r;
    resolve(logFontOf(nullptr), &r);
    std::u16string shown = text;
    size_t tab = shown.find(u'\t');
    std::u16string accelerator;
    if (tab != std::u16string::npos) {
        accelerator = shown.substr(tab + 1);
        shown = shown.substr(0, tab);
    }
    int y = rect.top + (rect.bottom - rect.top - lineHeight(r)) / 2;
    PangoLayout* layout = layoutFor(r, platToUtf8(shown));
    paintLayout(t, layout, r, rect.left, y, color, &rect);
    g_object_unref(layout);
    if (!accelerator.empty()) {
        PangoLayout* right = layoutFor(r, platToUtf8(accelerator));
        const PangoRectangle logical = logicalExtents(right);
        paintLayout(t, right, r, rect.right - logical.width, y, color, &rect);
        g_object_unref(right);
    }
}

} // namespace

void platDrawMenuText(HDC__* dc, const RECT& rect, const std::u16string& text, COLORREF color) {
    Target t;
    if (targetOf(dc, &t))
        menuText(t, rect, text, color);
}

void platDrawMenuTextInStore(PlatWin::Window* top, const RECT& storeRect,
                             const std::u16string& text, COLORREF color, const PlatRegion& clip) {
    if (!top->store.pixels)
        return;
    Target t;
    t.first = top->store.pixels;
    t.step = top->store.stride;
    t.width = top->store.width;
    t.height = top->store.height;
    t.clip = clip.rects();
    RECT inner{storeRect.left + 8, storeRect.top, storeRect.right - 8, storeRect.bottom};
    menuText(t, inner, text, color);
}

namespace PlatGdi {

#if defined(KT_ASAN_BUILD)
FontCacheFill::FontCacheFill() {
    __lsan_disable();
}
FontCacheFill::~FontCacheFill() {
    __lsan_enable();
}
// The leak check is an exit handler of the sanitizer's runtime, installed
// before the program's first: later handlers run before it.
void FontCacheFill::releaseBeforeLeakCheck(void (*release)()) {
    (void)std::atexit(release);
}
#else
FontCacheFill::FontCacheFill() = default;
FontCacheFill::~FontCacheFill() = default;
void FontCacheFill::releaseBeforeLeakCheck(void (*)()) {}
#endif

std::recursive_mutex& fontMutex() {
    return fonts().mutex;
}

PangoFontMap* fontMap() {
    context();
    return fonts().map;
}

std::string exactFontFamily(const std::u16string& name) {
    std::string utf8 = platToUtf8(name);
    if (utf8.empty())
        return {};
    if (asciiLower(utf8) == "arial")
        utf8 = "Liberation Sans";
    // A bold condensed display face stands in for "Impact".
    if (asciiLower(utf8) == "impact")
        utf8 = "DejaVu Sans Condensed";
    std::string spelled;
    return familyExists(utf8, &spelled) ? spelled : std::string();
}

FontDesign fontDesign(const std::string& family, bool bold, bool italic) {
    return designOf(family, bold, italic);
}

std::vector<FontFace> fontFaces(const std::string& family) {
    std::vector<FontFace> out;
    for (const ListedFace& f : listFaces(family.c_str()))
        if (asciiLower(f.family) == asciiLower(family))
            out.push_back(f.face);
    return out;
}

std::vector<std::string> fontFamilies() {
    std::map<std::string, std::string> byKey;
    for (const ListedFace& f : listFaces(nullptr))
        byKey.emplace(asciiLower(f.family), f.family);
    std::vector<std::string> out;
    for (auto& [key, family] : byKey)
        out.push_back(family);
    return out;
}

void realizeLogFont(const LOGFONTW& lf, RealizedFont* out) {
    out->family = resolveFamily(std::u16string(lf.lfFaceName));
    if (out->family.empty())
        out->family = resolveFamily(u"Arial");
    if (out->family.empty())
        out->family = "Sans";
    out->bold = lf.lfWeight >= 600;
    out->italic = lf.lfItalic != 0;
    out->underline = lf.lfUnderline != 0;
    out->strikeOut = lf.lfStrikeOut != 0;
    const Design d = designOf(out->family, out->bold, out->italic);
    const double cell = d.winAscent + d.winDescent;
    if (lf.lfHeight > 0)
        out->emPixels = lf.lfHeight * d.upem / cell;
    else if (lf.lfHeight < 0)
        out->emPixels = -lf.lfHeight;
    else
        out->emPixels = 11;
}

} // namespace PlatGdi

// Races the thread sanitizer reports inside libraries whose threads hand
// work over through primitives it does not see, set aside for every program
// that links the platform layer's drawing (its window and menu code draws
// text through this file, so this definition is always linked with it):
// - Pango matches and sorts font sets on worker threads of its own ("[pango]
//   FcFontSetMatch", "[pango] FcFontSetSort") and hands the results over
//   through GLib's mutexes and conditions, which on Linux wait on futexes.
//   Memory that fontconfig allocates or harfbuzz frees on such a thread then
//   looks unordered with pango's use of it here, though every call into the
//   font libraries made here runs under the font lock.
// - Mesa's software rasteriser (llvmpipe) renders on a pool of threads that
//   it waits for on futexes too; a context destroyed after its last frame
//   then looks unordered with the pool's last lock of its own mutexes.
// - GTK's file chooser reads folders on GIO's task pool ("pool-exe"), whose
//   threads take their work (strings made with g_strconcat, blocks from
//   g_slice_alloc0, which GIO frees on the dialog's thread once done, and
//   GObject closures either side may drop last) from the dialog's thread
//   through GLib's queues, which wait on futexes as well. The chooser is
//   driven from the dialog's thread alone and is handed copies of our
//   strings: nothing of ours reaches those threads.
// - GTK itself reads those strings on the dialog's thread with the C
//   library's string functions (strchr over a name a pool thread made),
//   handed over by the same queues. (Not sanitizing the C library calls
//   made from GTK's code instead would drop GTK's locking too, and its
//   locks would then look held for ever.)
// Races with a frame in those libraries are set aside for that reason;
// nothing else is.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\nrace:libharfbuzz.so\n"
           "race:swrast_dri.so\nrace:libglib-2.0.so\nrace:libgio-2.0.so\n"
           "race:libgobject-2.0.so\nrace:libgtk-3.so\n";
}

/*
 * Draws a recipe's text onto a cairo context, one step after another, so later steps lie over
 * earlier ones. The recipe is cut at ";" and each piece split into words; the first word picks the
 * drawing and the rest are its numbers and colours. Positions and sizes are fractions of the
 * canvas, turned into pixels just before cairo gets them, so one recipe serves pictures of
 * different sizes. Steps with scattered marks take their chance values from a generator started by
 * a seed in the recipe. A step that cannot be read ends the drawing, and what was drawn before it
 * stays on the canvas.
 */
#include "ArtRecipes.h"

#include "ArtManifest.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace Art {

namespace {

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};

// Reads "#rrggbb" or "#rrggbbaa"; without the last pair the colour is opaque. "#ff800080" gives r
// = 1, g = 128/255 (about 0.5), b = 0 and a of about 0.5. The digits are checked before strtol
// runs, since it would also take signs and spaces.
bool parseColour(const std::string& text, Colour& c) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return false;
    auto byte = [&text](size_t at) {
        return std::strtol(text.substr(at, 2).c_str(), nullptr, 16) / 255.0;
    };
    c.r = byte(1);
    c.g = byte(3);
    c.b = byte(5);
    c.a = text.size() == 9 ? byte(7) : 1.0;
    return true;
}

bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which would spoil the coordinates, so isfinite refuses
    // them. The value is overwritten even when the result is false.
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

// The same marks on every run: splitmix64.
class Marks {
public:
    // The fraction of the seed is dropped, so 7 and 7.9 start the same sequence.
    explicit Marks(double seed) : state_(static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ull + 1) {}
    double next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2 to the
        // power 53, so the result stays below 1.
        return static_cast<double>(z >> 11) / 9007199254740992.0; // [0, 1)
    }
    double between(double low, double high) { return low + (high - low) * next(); }

private:
    uint64_t state_;
};

class Canvas {
public:
    Canvas(cairo_t* cr, int width, int height)
        : cr_(cr), w_(width), h_(height), side_(std::min(width, height)) {}

    double x(double f) const { return f * w_; }
    double y(double f) const { return f * h_; }
    // Lengths use the shorter side, so a disc stays round on an oblong canvas. At 200 by 100,
    // x(0.5) is 100 pixels while y(0.5) and len(0.5) are 50.
    double len(double f) const { return f * side_; }
    void colour(const Colour& c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }
    cairo_t* cr() const { return cr_; }
    int width() const { return w_; }
    int height() const { return h_; }

    void disc(double cx, double cy, double r, const Colour& c) {
        colour(c);
        // cairo_arc joins itself with a straight line to a path already begun, so the old path is
        // dropped first.
        cairo_new_path(cr_);
        cairo_arc(cr_, x(cx), y(cy), len(r), 0, 2 * std::numbers::pi);
        cairo_fill(cr_);
    }
    void line(double x0, double y0, double x1, double y1, double width, const Colour& c) {
        colour(c);
        // The lower bound of half a pixel keeps thin strokes visible on small canvases.
        cairo_set_line_width(cr_, std::max(len(width), 0.5));
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_new_path(cr_);
        cairo_move_to(cr_, x(x0), y(y0));
        cairo_line_to(cr_, x(x1), y(y1));
        cairo_stroke(cr_);
    }

private:
    cairo_t* cr_;
    int w_;
    int h_;
    int side_;
};

using Words = std::vector<std::string>;

// Reads `count` numbers from words[first...].
bool numbers(const Words& w, size_t first, size_t count, double* out) {
    if (w.size() < first + count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!parseNumber(w[first + i], out[i]))
            return false;
    return true;
}

// Carries out one step; w must hold at least one word, which drawRecipe sees to. The branches
// share n for their numbers and c for the colour read last. The word count is checked along with
// the values, so a surplus word fails the step just as a missing one does.
bool step(Canvas& canvas, const Words& w, const CoverageMap& drawn, std::string& error) {
    const std::string& op = w[0];
    double n[8] = {};
    Colour c;
    auto colourAt = [&](size_t i) { return w.size() > i && parseColour(w[i], c); };
    auto bad = [&]() {
        error = "cannot read the step \"" + op + "\"";
        return false;
    };
    cairo_t* cr = canvas.cr();

    if (op == "fill") {
        if (w.size() != 2 || !colourAt(1))
            return bad();
        canvas.colour(c);
        cairo_paint(cr);
    } else if (op == "plate") {
        if ((w.size() != 2 && w.size() != 3) || !colourAt(1))
            return bad();
        // The inset is in pixels, not a fraction of the canvas as other measures are.
        const double inset = 1.0;
        const double r = canvas.len(0.18);
        const double x0 = inset, y0 = inset;
        const double x1 = canvas.width() - inset, y1 = canvas.height() - inset;
        cairo_new_path(cr);
        // The corners run clockwise from the top right, with y growing downwards. cairo_arc draws
        // the straight edge from the end of one corner to the start of the next, so no edge is
        // given here.
        cairo_arc(cr, x1 - r, y0 + r, r, -std::numbers::pi / 2, 0);
        cairo_arc(cr, x1 - r, y1 - r, r, 0, std::numbers::pi / 2);
        cairo_arc(cr, x0 + r, y1 - r, r, std::numbers::pi / 2, std::numbers::pi);
        cairo_arc(cr, x0 + r, y0 + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
        cairo_close_path(cr);
        canvas.colour(c);
        if (w.size() == 3) {
            // The path is kept for the outline. The second colour is read after the fill because
            // colourAt overwrites c.
            cairo_fill_preserve(cr);
            if (!colourAt(2))
                return bad();
            canvas.colour(c);
            cairo_set_line_width(cr, std::max(canvas.len(0.04), 1.0));
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    } else if (op == "rect") {
        if (w.size() != 6 || !numbers(w, 1, 4, n) || !colourAt(5))
            return bad();
        canvas.colour(c);
        // The third and fourth numbers are a width and a height, not the opposite corner.
        cairo_rectangle(cr, canvas.x(n[0]), canvas.y(n[1]), canvas.x(n[2]), canvas.y(n[3]));
        cairo_fill(cr);
    } else if (op == "disc") {
        if ((w.size() != 5 && w.size() != 6) || !numbers(w, 1, 3, n) || !colourAt(4))
            return bad();
        double soft = 0;
        if (w.size() == 6 && !parseNumber(w[5], soft))
            return bad();
        soft = std::clamp(soft, 0.0, 1.0);
        if (soft <= 0) {
            canvas.disc(n[0], n[1], n[2], c);
        } else {
            const double cx = canvas.x(n[0]), cy = canvas.y(n[1]), r = canvas.len(n[2]);
            // The disc is solid up to r * (1 - soft) and fades out from there to r. With r at 40
            // pixels and soft at 0.25, the fade runs from 30 to 40. Both stops have the same
            // colour, so just the alpha changes.
            cairo_pattern_t* fade = cairo_pattern_create_radial(cx, cy, r * (1 - soft), cx, cy, r);
            cairo_pattern_add_color_stop_rgba(fade, 0, c.r, c.g, c.b, c.a);
            cairo_pattern_add_color_stop_rgba(fade, 1, c.r, c.g, c.b, 0);
            cairo_set_source(cr, fade);
            cairo_new_path(cr);
            cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            // The context holds its own reference to the source, so this one can be given up.
            cairo_pattern_destroy(fade);
        }
    } else if (op == "ring") {
        if (w.size() != 6 || !numbers(w, 1, 4, n) || !colourAt(5))
            return bad();
        canvas.colour(c);
        cairo_set_line_width(cr, std::max(canvas.len(n[3]), 0.5));
        cairo_new_path(cr);
        cairo_arc(cr, canvas.x(n[0]), canvas.y(n[1]), canvas.len(n[2]), 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
    } else if (op == "line") {
        if (w.size() != 7 || !numbers(w, 1, 5, n) || !colourAt(6))
            return bad();
        canvas.line(n[0], n[1], n[2], n[3], n[4], c);
    } else if (op == "poly") {
        // Eight words are the step's name, a colour and three points, the fewest that enclose an
        // area. The remainder test refuses an x without its y.
        if (w.size() < 8 || (w.size() - 2) % 2 != 0 || !colourAt(1))
            return bad();
        cairo_new_path(cr);
        for (size_t i = 2; i + 1 < w.size(); i += 2) {
            double px, py;
            if (!parseNumber(w[i], px) || !parseNumber(w[i + 1], py))
                return bad();
            // On an empty path cairo_line_to acts as a move, so the first point needs no case of
            // its own.
            cairo_line_to(cr, canvas.x(px), canvas.y(py));
        }
        cairo_close_path(cr);
        canvas.colour(c);
        cairo_fill(cr);
    } else if (op == "wave") {
        if (w.size() != 5 || !numbers(w, 1, 3, n) || !colourAt(4))
            return bad();
        canvas.colour(c);
        cairo_set_line_width(cr, std::max(canvas.len(n[2]), 0.5));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_new_path(cr);
        // One full sine period in 32 pieces, from 0.15 to 0.85 across. As y grows downwards, a
        // positive n[1] makes the wave dip first and then rise.
        for (int i = 0; i <= 32; ++i) {
            const double t = i / 32.0;
            cairo_line_to(cr, canvas.x(0.15 + 0.7 * t),
                          canvas.y(n[0] + n[1] * std::sin(t * 2 * std::numbers::pi)));
        }
        cairo_stroke(cr);
    } else if (op == "bristles") {
        if (w.size() != 7 || !numbers(w, 1, 5, n) || !colourAt(6))
            return bad();
        Marks marks(n[0]);
        const double lean = n[4] * std::numbers::pi / 180;
        for (int i = 0; i < static_cast<int>(n[1]); ++i) {
            const double a = marks.between(0, 2 * std::numbers::pi);
            // The square root spreads the marks evenly over the disc; without it they would crowd
            // at the centre. A draw of 0.25 gives half the full distance, so a quarter of the
            // marks are expected in the inner circle that holds a quarter of the area.
            const double d = 0.42 * std::sqrt(marks.next());
            const double cx = 0.5 + d * std::cos(a), cy = 0.5 + d * std::sin(a);
            // This is half the bristle's length, as the line runs both ways from its middle.
            const double l = n[2] * marks.between(0.4, 1.0) / 2;
            const double dir = lean + marks.between(-0.15, 0.15);
            Colour shade = c;
            shade.a *= marks.between(0.5, 1.0);
            canvas.line(cx - l * std::cos(dir), cy - l * std::sin(dir), cx + l * std::cos(dir),
                        cy + l * std::sin(dir), n[3] * marks.between(0.5, 1.0), shade);
        }
    } else if (op == "spray") {
        if (w.size() != 5 || !numbers(w, 1, 3, n) || !colourAt(4))
            return bad();
        Marks marks(n[0]);
        for (int i = 0; i < static_cast<int>(n[1]); ++i) {
            const double a = marks.between(0, 2 * std::numbers::pi);
            const double d = 0.45 * std::sqrt(marks.next());
            canvas.disc(0.5 + d * std::cos(a), 0.5 + d * std::sin(a),
                        n[2] * marks.between(0.2, 1.0), c);
        }
    } else if (op == "scatter") {
        if (w.size() != 5 || !numbers(w, 1, 3, n) || !colourAt(4))
            return bad();
        Marks marks(n[0]);
        for (int i = 0; i < static_cast<int>(n[1]); ++i)
            canvas.disc(marks.between(0.05, 0.95), marks.between(0.05, 0.95),
                        n[2] * marks.between(0.3, 1.0), c);
    } else if (op == "hatch") {
        // The spacing is the loop's step below, so a zero or negative one would never reach the
        // end; the lower bound also limits how many lines are drawn.
        if (w.size() != 5 || !numbers(w, 1, 3, n) || !colourAt(4) || n[1] <= 0.005)
            return bad();
        // The clip to the circle must not reach later steps, so it is undone by the restore after
        // the loop.
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_arc(cr, canvas.x(0.5), canvas.y(0.5), canvas.len(0.46), 0, 2 * std::numbers::pi);
        cairo_clip(cr);
        const double a = n[0] * std::numbers::pi / 180;
        // The lines run along (ux, uy) and are moved sideways along (-uy, ux) by off. They reach a
        // whole unit each way from the middle, so their ends fall outside the circle and are cut
        // off. A spacing of 0.25 gives seven lines, from -0.75 to 0.75.
        const double ux = std::cos(a), uy = std::sin(a);
        for (double off = -0.75; off <= 0.75; off += n[1])
            canvas.line(0.5 - ux + off * -uy, 0.5 - uy + off * ux, 0.5 + ux + off * -uy,
                        0.5 + uy + off * ux, n[2], c);
        cairo_restore(cr);
    } else if (op == "web") {
        if (w.size() != 5 || !numbers(w, 1, 3, n) || !colourAt(4))
            return bad();
        // Fewer than three spokes would not enclose an area, so smaller counts are raised rather
        // than refused.
        const int spokes = std::max(3, static_cast<int>(n[0]));
        const int rings = std::max(1, static_cast<int>(n[1]));
        for (int s = 0; s < spokes; ++s) {
            const double a = 2 * std::numbers::pi * s / spokes;
            canvas.line(0.5, 0.5, 0.5 + 0.46 * std::cos(a), 0.5 + 0.46 * std::sin(a), n[2], c);
        }
        for (int r = 1; r <= rings; ++r) {
            // The outermost ring meets the spoke ends at 0.46. Four rings lie at 0.115, 0.23,
            // 0.345 and 0.46.
            const double radius = 0.46 * r / rings;
            for (int s = 0; s < spokes; ++s) {
                const double a0 = 2 * std::numbers::pi * s / spokes;
                // For the last spoke, s + 1 gives a full turn, which closes the ring at the first
                // spoke.
                const double a1 = 2 * std::numbers::pi * (s + 1) / spokes;
                canvas.line(0.5 + radius * std::cos(a0), 0.5 + radius * std::sin(a0),
                            0.5 + radius * std::cos(a1), 0.5 + radius * std::sin(a1), n[2], c);
            }
        }
    } else if (op == "blob") {
        if (w.size() != 6 || !numbers(w, 1, 4, n) || !colourAt(5))
            return bad();
        Marks marks(n[0]);
        cairo_new_path(cr);
        for (int i = 0; i < 14; ++i) {
            // The angles are evenly spaced and just the radius varies, from 55 to 100 percent of
            // n[3], so the outline does not cross itself. The radius is scaled by x and y
            // separately, so unlike a disc the blob stretches with an oblong canvas.
            const double a = 2 * std::numbers::pi * i / 14;
            const double r = n[3] * marks.between(0.55, 1.0);
            cairo_line_to(cr, canvas.x(n[1] + r * std::cos(a)), canvas.y(n[2] + r * std::sin(a)));
        }
        cairo_close_path(cr);
        canvas.colour(c);
        cairo_fill(cr);
    } else if (op == "curve") {
        if (w.size() != 4 || !numbers(w, 1, 2, n) || !colourAt(3))
            return bad();
        Marks marks(n[0]);
        canvas.colour(c);
        cairo_set_line_width(cr, std::max(canvas.len(n[1]), 0.5));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_new_path(cr);
        cairo_move_to(cr, canvas.x(marks.between(0.1, 0.3)), canvas.y(marks.between(0.1, 0.9)));
        // Each piece takes two control points and an end point, and starts where the one before
        // ended, so the three make one unbroken stroke.
        for (int i = 0; i < 3; ++i)
            cairo_curve_to(cr, canvas.x(marks.between(0.1, 0.9)), canvas.y(marks.between(0.1, 0.9)),
                           canvas.x(marks.between(0.1, 0.9)), canvas.y(marks.between(0.1, 0.9)),
                           canvas.x(marks.between(0.1, 0.9)), canvas.y(marks.between(0.1, 0.9)));
        cairo_stroke(cr);
    } else if (op == "thumb") {
        if (w.size() != 3 || !colourAt(2))
            return bad();
        auto it = drawn.find(w[1]);
        if (it == drawn.end()) {
            error = "no picture " + w[1] + " was drawn before";
            return false;
        }
        const Coverage& t = it->second;
        // The coverage has no gaps between its rows, but cairo wants rows of its own stride, so
        // they are copied one by one. At a width of 5 and a stride of 8, the second row moves from
        // byte 5 to byte 8.
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, t.width);
        std::vector<unsigned char> bytes(static_cast<size_t>(stride) * t.height, 0);
        for (int row = 0; row < t.height; ++row)
            std::copy_n(&t.alpha[static_cast<size_t>(row) * t.width], t.width,
                        &bytes[static_cast<size_t>(row) * stride]);
        // The surface uses the vector's memory without copying it, so bytes must live until the
        // surface is destroyed below.
        cairo_surface_t* mask = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8,
                                                                    t.width, t.height, stride);
        const double box = canvas.len(0.7);
        cairo_save(cr);
        // Moving before scaling keeps the offset in canvas pixels. On a canvas of 100 by 60 the
        // box is 42 wide and starts at 29, 9; a picture 84 pixels wide is then scaled by 0.5.
        cairo_translate(cr, (canvas.width() - box) / 2, (canvas.height() - box) / 2);
        cairo_scale(cr, box / t.width, box / t.height);
        canvas.colour(c);
        // The mask supplies just the coverage, so the thumbnail appears in the step's one colour,
        // whatever colours the picture had.
        cairo_mask_surface(cr, mask, 0, 0);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    } else {
        error = "unknown step \"" + op + "\"";
        return false;
    }
    return true;
}

} // namespace

bool drawRecipe(cairo_t* cr, int width, int height, const std::string& recipe,
                const CoverageMap& drawn, std::string& error) {
    Canvas canvas(cr, width, height);
    size_t start = 0;
    // The end position itself is let in, so an empty recipe or one ending in ";" gives a last
    // empty piece, which is skipped below. After the last piece, start is one past the size and
    // the loop ends.
    while (start <= recipe.size()) {
        size_t end = recipe.find(';', start);
        if (end == std::string::npos)
            end = recipe.size();
        std::vector<std::string> words;
        if (!splitWords(recipe.substr(start, end - start), words)) {
            error = "a quote is not closed";
            return false;
        }
        if (!words.empty() && !step(canvas, words, drawn, error))
            return false;
        start = end + 1;
    }
    // A cairo context keeps its first error and ignores later drawing, so one check at the end
    // covers all the steps.
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

} // namespace Art

/*
 * Turns the text of an art manifest into destinations, pictures and state sets, refusing lines
 * that break the format. A line is cut at its " : " into a head and a recipe; the head's first
 * word decides what is added, while the recipe is stored unread for the drawing code. Order
 * matters: a picture joins the destination opened last and may name only a state set already
 * given. One Manifest can be passed through several reads, and its earlier entries count in the
 * checks for repeats.
 */
#include "ArtManifest.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace Art {

namespace {

// Accepts a whole number from 1 to 4096 and leaves value alone otherwise. A number too big for
// long comes back from strtol as the largest long, so the upper bound refuses it too.
bool parsePositive(const std::string& text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v <= 0 || v > 4096)
        return false;
    value = static_cast<int>(v);
    return true;
}

// "<x>,<y>": a cursor's hot spot, each 0 or more.
bool parseHotSpot(const std::string& text, Art::Picture& p) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    int x = 0, y = 0;
    const std::string xs = text.substr(0, comma), ys = text.substr(comma + 1);
    // Zero is a valid position but parsePositive refuses it, so "0" is handled before the call.
    if (xs == "0")
        x = 0;
    else if (!parsePositive(xs, x))
        return false;
    if (ys == "0")
        y = 0;
    else if (!parsePositive(ys, y))
        return false;
    // Written once both halves are read, so a failed option leaves the picture's hot spot as it
    // was.
    p.hotX = x;
    p.hotY = y;
    return true;
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The sizes are compared first because the unsigned subtraction would wrap round for a text
    // shorter than the tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool splitWords(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        // A quote opens a text only at the start of a word. The text "" gives an empty word, which
        // is how a plain state's suffix reaches readManifest.
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(word);
    }
    return true;
}

bool readManifest(const std::string& path, Manifest& manifest, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    // Filled from what the manifest already holds, so a picture repeated in a later file, or under
    // a second "into" line for the same folder, is found as well.
    std::set<std::string> files;
    for (const Destination& d : manifest.destinations)
        for (const Picture& p : d.pictures)
            files.insert((d.pack ? "pack/" : d.folder + "/") + p.file);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        auto fail = [&](const std::string& message) {
            error = where + ": " + message;
            return false;
        };
        // The recipe is the text after the first ":" that stands alone.
        std::string recipe;
        const size_t colon = line.find(" : ");
        std::string head = line;
        if (colon != std::string::npos) {
            // The 3 is the length of " : ". From "picture a.png 8 8 : fill #ffffff" the head is
            // "picture a.png 8 8" and the recipe "fill #ffffff".
            recipe = line.substr(colon + 3);
            head = line.substr(0, colon);
        }
        std::vector<std::string> w;
        if (!splitWords(head, w))
            return fail("a quote is not closed");
        if (w.empty())
            continue;
        if (w[0] == "into") {
            Destination d;
            if (w.size() == 2 && w[1] == "pack")
                d.pack = true;
            else if (w.size() == 3 && w[1] == "folder" && !w[2].empty() &&
                     w[2].find('/') == std::string::npos && w[2] != "..")
                d.folder = w[2];
            else
                return fail("expected: into folder <name> | into pack");
            manifest.destinations.push_back(d);
        } else if (w[0] == "state") {
            if (w.size() != 3 || colon == std::string::npos)
                return fail("expected: state <set> <suffix> : <recipe>");
            // The first state of a set creates the set here; later ones are appended, so states
            // keep their line order.
            std::vector<State>& set = manifest.stateSets[w[1]];
            for (const State& known : set)
                if (known.suffix == w[2])
                    return fail("the state \"" + w[2] + "\" of " + w[1] + " is given twice");
            set.push_back(State{w[2], recipe});
        } else if (w[0] == "picture") {
            if (manifest.destinations.empty())
                return fail("a picture before any \"into\" line");
            if (colon == std::string::npos)
                return fail("expected \" : \" before the recipe");
            Picture p;
            p.where = where;
            p.recipe = recipe;
            // The count is tested first, so w[1] to w[3] exist when they are read.
            if (w.size() < 4 || !parsePositive(w[2], p.width) || !parsePositive(w[3], p.height))
                return fail("expected: picture <file> <width> <height> [@2x] [states=<set>] : "
                            "<recipe>");
            p.file = w[1];
            if (p.file.empty() || p.file.find('/') != std::string::npos ||
                (!endsWith(p.file, ".png") && !endsWith(p.file, ".tif") &&
                 !endsWith(p.file, ".jpg")))
                return fail("a picture is a bare \".png\", \".jpg\" or \".tif\" file name");
            for (size_t k = 4; k < w.size(); ++k) {
                if (w[k] == "@2x")
                    p.doubled = true;
                else if (w[k].rfind("states=", 0) == 0 && w[k].size() > 7)
                    p.states = w[k].substr(7);
                else if (w[k].rfind("cursor=", 0) == 0 && parseHotSpot(w[k].substr(7), p))
                    p.cursor = true;
                else
                    return fail("unknown option " + w[k]);
            }
            if (!p.states.empty() && !manifest.stateSets.count(p.states))
                return fail("no state set " + p.states);
            Destination& d = manifest.destinations.back();
            // Checked after the loop because the options may come in any order. Pixels count from
            // 0, so a cursor 32 wide takes a hotX of 31 at most.
            if (p.cursor && (!d.pack || !endsWith(p.file, ".png") || p.hotX >= p.width ||
                             p.hotY >= p.height || !p.states.empty()))
                return fail("a cursor is one \".png\" of the pack with its hot spot inside it");
            if (!files.insert((d.pack ? "pack/" : d.folder + "/") + p.file).second)
                return fail(p.file + " is drawn twice");
            d.pictures.push_back(p);
        } else {
            return fail("unknown line \"" + w[0] + "\"");
        }
    }
    return true;
}

} // namespace Art

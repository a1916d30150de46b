#pragma once

#include "Components/Platform/Resources/ResourceTemplates.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// Builds resource packs from text sources. The respack tool runs it at
/// build time; tests run it to make packs of their own.
///
/// A pack is described by a manifest, one resource (or a glob of them) per
/// line; paths are relative to the manifest, "#" starts a comment, texts
/// with spaces are quoted:
///
///   data <file-or-glob>               DATA resources named after their files
///   data <name> <file>                a DATA resource with its own name
///   dialog <file-or-glob>             dialog templates (.dlg), id inside
///   menu <file-or-glob>               menus (.menu), name inside
///   accelerators <file-or-glob>       accelerator tables (.acc), name inside
///   cursor <name> <picture> <x> <y>   a cursor from a PNG picture and hot spot
///   icon <name> <picture>             an icon from a PNG picture
///   raw <type> <name> <file>          any bytes under any type
///
/// A name made only of digits is an integer identifier. A glob that matches
/// nothing adds nothing; a plain path that does not exist is an error.
///
/// Dialog source, one dialog per file (sizes in dialog units):
///
///   dialog <id> "<caption>" <width> <height>
///   style <flags>                     default DS_MODALFRAME | WS_POPUP |
///                                     WS_CAPTION | WS_SYSMENU
///   exstyle <flags>
///   font <points> "<face>"            adds DS_SETFONT
///   control <class> <id> "<text>" <x> <y> <width> <height> [<flags>]
///           [exstyle <flags>]         WS_CHILD | WS_VISIBLE are implied;
///                                     "not WS_VISIBLE" removes one
///
/// Flags are numbers (decimal or 0x hex) and the customary style names
/// joined by "|". Menu source:
///
///   menu <name>
///   popup "<text>" [grayed|disabled|checked|menubreak|menubarbreak|help]
///     item "<text>" <command> [the same options]
///     separator
///   end
///
/// Accelerator source:
///
///   accelerators <name>
///   key <key> <command> [ctrl] [shift] [alt] [noinvert]
///   char "<c>" <command>
///
/// where <key> is a quoted letter or digit ("N"), a virtual-key name (F5,
/// VK_DELETE, DELETE) or a number.
///
/// Errors name the file and line: "dialogs/about.dlg:3: unknown style
/// WS_FOO".
namespace PlatResourceCompiler {

struct Name {
    bool isId = false;
    uint32_t id = 0;
    std::string text; // UTF-8, as given
};

/// An integer identifier for a text of digits (at most 65535), else a text.
Name nameFrom(const std::string& text);

/// Collects resources and writes them as a pack.
class PackWriter {
public:
    /// False with an error when the same type and name were added before.
    bool add(const Name& type, const Name& name, std::vector<uint8_t> data, std::string* error);
    bool write(const std::string& path, std::string* error) const;
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Name type;
        Name name;
        std::vector<uint8_t> data;
    };
    std::vector<Entry> entries_;
    std::map<std::string, size_t> keys_;
};

bool compileDialog(const std::string& source, const std::string& where, PlatTemplates::Dialog* out,
                   std::string* error);
bool compileMenu(const std::string& source, const std::string& where, Name* name,
                 std::vector<PlatTemplates::MenuItem>* out, std::string* error);
bool compileAccelerators(const std::string& source, const std::string& where, Name* name,
                         std::vector<PlatTemplates::Accelerator>* out, std::string* error);

/// Adds the manifest's resources to the writer; `inputs` (optional)
/// receives every file read, the manifest first.
bool compileManifest(const std::string& manifestPath, PackWriter* writer, std::string* error,
                     std::vector<std::string>* inputs = nullptr);
/// compileManifest, then the pack written to the output path.
bool compilePack(const std::string& manifestPath, const std::string& outputPath, std::string* error,
                 std::vector<std::string>* inputs = nullptr);

} // namespace PlatResourceCompiler

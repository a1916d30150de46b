#pragma once

#include "Application/Overlays/MarkingMenu/ktHotRegion.h"

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <map>
#include <vector>

class ilImage;
class ktMarkMenu;
class TpLagoonCompositor;
class TpMM;
class TpMMLagoonOverlay;

/// The lagoon editor's own layout text: where its six marking-menu spots
/// lie ("Hotspot[MM2]=(131,87)": centre x and y from the lagoon picture's
/// bottom-left corner, radius 25 when not given).
extern const char16_t* const kLagoonEditorLayout;

/// Reads the first "HOTSPOT[<name>]=" entry of a layout text that the
/// caller has upper-cased: the numbers right after the "=" as a formatted
/// scan of "(%u,%u,%u)" reads them (blanks before a number are skipped;
/// anything else must match). True with x, y and the radius (25 unless a
/// third number was read) when at least two numbers were read; false,
/// leaving the outputs alone, otherwise.
bool parseHotspot(const ktString::IString& layoutText, const ktString::IString& name, int32_t& x,
                  int32_t& y, int32_t& r);

/// A private copy of the lagoon for the Lagoon page of the preferences:
/// the same background, nub and marking-menu overlays as the canvas's
/// lagoon, composed into one picture on which the user picks one of the six
/// marking-menu spots, plus the ten candidate icons a spot can take and the
/// list of commands its marking menu's items can run. The marking menus
/// themselves are the marking-menu tool's live menus.
///
/// Ownership: owned by the lagoon editor; owns its compositor and overlays.
/// Threads: UI thread.
class TpPreferencesLagoon {
public:
    /// One line of the command list: its text and its row.
    struct Command {
        ktString::IString label;
        int32_t position = 0;
    };
    /// The marking-menu tool whose menus are edited, or null.
    using ToolSource = TpMM* (*)();

    static constexpr int32_t kSpotCount = 6;
    static constexpr int32_t kCandidateCount = 10;
    /// The candidate icons, normal picture name by index.
    static const char16_t* const kCandidateStems[kCandidateCount];

    explicit TpPreferencesLagoon(ToolSource tools);
    virtual ~TpPreferencesLagoon();
    TpPreferencesLagoon(const TpPreferencesLagoon&) = delete;
    TpPreferencesLagoon& operator=(const TpPreferencesLagoon&) = delete;

    void build();
    void teardown();
    /// The composed picture at that scale (built again when the scale
    /// changes); null without the lagoon's pictures.
    ilImage* render(float newScale);
    void buildCandidates();
    void buildMenuOverlays();
    void clearMenuOverlays();
    bool placeMenu(const ktString::IString& layoutText, const ktString::IString& name,
                   int32_t index);
    void selectMenu(int32_t index);
    void selectItem(int32_t index);
    void rebuildItemRegions();
    /// Gives a spot the candidate's icon; false for spot 5, which keeps its
    /// own.
    bool replaceMenuOverlay(int32_t spot, int32_t candidateIndex);
    void orderCommandList();

    /// The drawn menu of the selected spot's marking menu, or null.
    ktMarkMenu* currentMarkMenu() const;
    TpMM* tool() const { return tools_ ? tools_() : nullptr; }

    TpLagoonCompositor* compositor = nullptr;
    ktHotRegion menuRegions;
    ktHotRegion itemRegions;
    std::vector<TpMMLagoonOverlay*> candidates;
    std::vector<TpMMLagoonOverlay*> menuOverlays;
    std::map<int32_t, Command> commands;
    int32_t selectedMenu = 0;
    float scale = 1.0f;

private:
    ToolSource tools_;
};

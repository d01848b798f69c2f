// The clock's settings, the colour table and their INI file. No Qt here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform { class TIniFile; }

// The appearance settings, in the order in which they are copied and stored.
// A default-constructed record holds the defaults of a first start; Zeroed()
// gives the empty state a form's fields have before anything is read into
// them, which nobody should ever see drawn.
struct ClockSettings {
    std::string FileName = "DEFAULT.BMP";  // picture file, relative to the current folder or absolute
    bool TRNS = true;                      // cut the window to the picture's outline
    int P0X = 0;                           // centre offset, per cent of half the client width
    int P0Y = 0;                           // centre offset, per cent of half the client height
    int H_COLOR = 1;                       // ColorTable rows
    int H_LENGTH = 50;                     // per cent of the dial radius
    int M_COLOR = 1;
    int M_LENGTH = 70;
    int S_COLOR = 13;
    int S_LENGTH = 70;                     // 0 or less: no second hand
    int MK_COLOR = 16;
    int MK_LENGTH = 70;                    // distance of the marks from the centre
    int MK_SIZE = 2;                       // mark radius in pixels; 0 or less: no marks

    static ClockSettings Zeroed();
    friend bool operator==(const ClockSettings&, const ClockSettings&) = default;
};

// Stacking places of the clock window; any other stored value acts as Normal.
enum PlaceValue : int { kPlaceNormal = 0, kPlaceTop = 1, kPlaceBottom = 2 };

// What only the clock window keeps: its position and the context menu's choices.
struct WindowSettings {
    int Left = 0;     // FORM_LEFT, screen pixels
    int Top = 0;      // FORM_TOP
    bool CanMove = true;
    int Place = kPlaceBottom;

    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

struct ColorEntry {
    std::string_view name;  // UTF-8
    std::uint32_t value;    // 0x00BBGGRR
};

// A colour setting is a row index: the dialog lists the names in this order.
// Rows 3 and 5, and rows 8 and 14, share a value; all stay, since stored
// indices refer to them.
inline constexpr std::array<ColorEntry, 18> ColorTable{{
    {"空色", 0x00FFFF00},
    {"黒色", 0x00000000},
    {"青色", 0x00FF0000},
    {"灰色（暗）", 0x00808080},
    {"赤紫色", 0x00FF00FF},
    {"灰色", 0x00808080},
    {"緑色", 0x00008000},
    {"濃緑色", 0x0000FF00},
    {"灰色（明）", 0x00C0C0C0},
    {"栗色", 0x00000080},
    {"濃紺色", 0x00800000},
    {"黄緑色", 0x00008080},
    {"紫色", 0x00800080},
    {"赤色", 0x000000FF},
    {"銀色", 0x00C0C0C0},
    {"暗青緑色", 0x00808000},
    {"白色", 0x00FFFFFF},
    {"黄色", 0x0000FFFF},
}};

// The INI file's one section and its keys.
namespace IniKeys {
inline constexpr std::string_view Section = "VELMORIN";
inline constexpr std::string_view FILENAME = "FILENAME";
inline constexpr std::string_view TRNS = "TRNS";
inline constexpr std::string_view P0X = "P0X";
inline constexpr std::string_view P0Y = "P0Y";
inline constexpr std::string_view H_COLOR = "H_COLOR";
inline constexpr std::string_view H_LENGTH = "H_LENGTH";
inline constexpr std::string_view M_COLOR = "M_COLOR";
inline constexpr std::string_view M_LENGTH = "M_LENGTH";
inline constexpr std::string_view S_COLOR = "S_COLOR";
inline constexpr std::string_view S_LENGTH = "S_LENGTH";
inline constexpr std::string_view MK_COLOR = "MK_COLOR";
inline constexpr std::string_view MK_LENGTH = "MK_LENGTH";
inline constexpr std::string_view MK_SIZE = "MK_SIZE";
inline constexpr std::string_view FORM_LEFT = "FORM_LEFT";
inline constexpr std::string_view FORM_TOP = "FORM_TOP";
inline constexpr std::string_view MOVE = "MOVE";
inline constexpr std::string_view PLACE = "PLACE";
}  // namespace IniKeys

// The executable's path with its extension replaced by ".INI", or ".INI"
// appended when it has none. Only the last path component can have an
// extension, and a leading dot (a hidden file) is not one.
std::string IniPathForExecutable(std::string exePath);

// Reads the seventeen keys in their order; a missing file or key gives the
// defaults, and no value is validated or clamped.
void ReadSettings(platform::TIniFile& ini, ClockSettings& settings, WindowSettings& window);

// Writes the seventeen keys in their order, then replaces the file once.
// Raises platform::EIniFileException ("<path> に書き込めません") when the file
// cannot be written; the old file then stays as it was.
void WriteSettings(platform::TIniFile& ini, const ClockSettings& settings, const WindowSettings& window);

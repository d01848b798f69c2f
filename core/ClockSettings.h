// The clock's settings, the colour table and their INI file. No Qt here.
#pragma once

#include "translatable.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace platform { class TIniFile; }

// The appearance settings, in the order in which they are copied and stored.
// A value-initialised record holds nothing (empty name, false, zeros): the
// state of a window's fields before anything is read into them, which nobody
// should ever see drawn. Defaults() gives those of a first start.
struct ClockSettings {
    std::string FileName;  // picture file, relative to the current folder or absolute
    bool TRNS = false;     // cut the window to the picture's outline
    int P0X = 0;           // centre offset, per cent of half the client width
    int P0Y = 0;           // centre offset, per cent of half the client height
    int H_COLOR = 0;       // ColorTable rows
    int H_LENGTH = 0;      // per cent of the dial radius
    int M_COLOR = 0;
    int M_LENGTH = 0;
    int S_COLOR = 0;
    int S_LENGTH = 0;      // 0 or less: no second hand
    int MK_COLOR = 0;
    int MK_LENGTH = 0;     // distance of the marks from the centre
    int MK_SIZE = 0;       // mark radius in pixels; 0 or less: no marks

    static ClockSettings Defaults();
    friend bool operator==(const ClockSettings&, const ClockSettings&) = default;
};

// Stacking places of the clock window; any other stored value acts as Normal.
enum PlaceValue : int { kPlaceNormal = 0, kPlaceTop = 1, kPlaceBottom = 2 };

// What only the clock window keeps: its position, the context menu's choices,
// and what is set by gestures on the clock or in the file alone.
struct WindowSettings {
    int Left = 0;  // FORM_LEFT, screen pixels
    int Top = 0;   // FORM_TOP
    bool CanMove = false;
    int Place = kPlaceNormal;
    int Scale = 0;         // SCALE, per cent of the picture's own size
    int Opacity = 0;       // OPACITY, per cent
    bool Smooth = false;   // SMOOTH: anti-aliased marks, hands and disc
    std::string TimeZone;  // TIMEZONE, an IANA name; empty: the system's zone
    bool Sweep = false;    // SWEEP: a second hand that moves smoothly

    static WindowSettings Defaults();
    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// Everything the file holds: what ReadSettings gives and WriteSettings takes.
struct StoredSettings {
    ClockSettings settings;
    WindowSettings window;
    friend bool operator==(const StoredSettings&, const StoredSettings&) = default;
};

// One row per key of the INI file, in the order of the file: the key, the
// field that holds its value, and the value of a first start. Reading,
// writing and the defaults all go through these rows.
using SettingField = std::variant<std::string ClockSettings::*, bool ClockSettings::*, int ClockSettings::*,
                                  std::string WindowSettings::*, bool WindowSettings::*, int WindowSettings::*>;
using SettingValue = std::variant<std::string_view, bool, int>;

struct SettingRow {
    std::string_view key;
    SettingField field;
    SettingValue byDefault;
    // false: the key is written only once it has another value or is already
    // in the file, so that a file of a clock that never used it stays as it was.
    bool writtenWhenDefault = true;
};

inline constexpr std::string_view kIniSection = "VELMORIN";

inline constexpr auto kSettingRows = std::to_array<SettingRow>({
    {.key = "FILENAME", .field = &ClockSettings::FileName, .byDefault = std::string_view("DEFAULT.BMP")},
    {.key = "TRNS", .field = &ClockSettings::TRNS, .byDefault = true},
    {.key = "P0X", .field = &ClockSettings::P0X, .byDefault = 0},
    {.key = "P0Y", .field = &ClockSettings::P0Y, .byDefault = 0},
    {.key = "H_COLOR", .field = &ClockSettings::H_COLOR, .byDefault = 1},  // black
    {.key = "H_LENGTH", .field = &ClockSettings::H_LENGTH, .byDefault = 50},
    {.key = "M_COLOR", .field = &ClockSettings::M_COLOR, .byDefault = 1},  // black
    {.key = "M_LENGTH", .field = &ClockSettings::M_LENGTH, .byDefault = 70},
    {.key = "S_COLOR", .field = &ClockSettings::S_COLOR, .byDefault = 13},  // red
    {.key = "S_LENGTH", .field = &ClockSettings::S_LENGTH, .byDefault = 70},
    {.key = "MK_COLOR", .field = &ClockSettings::MK_COLOR, .byDefault = 16},  // white
    {.key = "MK_LENGTH", .field = &ClockSettings::MK_LENGTH, .byDefault = 70},
    {.key = "MK_SIZE", .field = &ClockSettings::MK_SIZE, .byDefault = 2},
    {.key = "FORM_LEFT", .field = &WindowSettings::Left, .byDefault = 0},
    {.key = "FORM_TOP", .field = &WindowSettings::Top, .byDefault = 0},
    {.key = "MOVE", .field = &WindowSettings::CanMove, .byDefault = true},
    {.key = "PLACE", .field = &WindowSettings::Place, .byDefault = int{kPlaceBottom}},
    {.key = "SCALE", .field = &WindowSettings::Scale, .byDefault = 100, .writtenWhenDefault = false},
    {.key = "OPACITY", .field = &WindowSettings::Opacity, .byDefault = 100, .writtenWhenDefault = false},
    {.key = "SMOOTH", .field = &WindowSettings::Smooth, .byDefault = false, .writtenWhenDefault = false},
    {.key = "TIMEZONE", .field = &WindowSettings::TimeZone, .byDefault = std::string_view(), .writtenWhenDefault = false},
    {.key = "SWEEP", .field = &WindowSettings::Sweep, .byDefault = false, .writtenWhenDefault = false},
});

// How many fields an aggregate has: the most values it can be brace-initialised with.
namespace settings_detail {
struct AnyValue {
    template <class T>
    operator T() const;
};
template <class Record, class... Values>
consteval std::size_t FieldCount() {
    if constexpr (requires { Record{Values{}..., AnyValue{}}; })
        return FieldCount<Record, Values..., AnyValue>();
    else
        return sizeof...(Values);
}
template <class Record>
consteval std::size_t RowCount() {
    std::size_t rows = 0;
    for (const SettingRow& row : kSettingRows) {
        const SettingField& field = row.field;
        if (std::holds_alternative<std::string Record::*>(field) || std::holds_alternative<bool Record::*>(field) ||
            std::holds_alternative<int Record::*>(field))
            ++rows;
    }
    return rows;
}
}  // namespace settings_detail

// A field without its row, or a row too many, does not compile: every
// setting is read, written and defaulted through its row.
static_assert(settings_detail::FieldCount<ClockSettings>() == settings_detail::RowCount<ClockSettings>());
static_assert(settings_detail::FieldCount<WindowSettings>() == settings_detail::RowCount<WindowSettings>());

// The first-start value of a number or switch field, from its row; a field
// without a row does not compile.
template <class Value, class Record>
consteval Value DefaultOf(Value Record::*field) {
    for (const SettingRow& row : kSettingRows) {
        // holds_alternative, not get_if: GCC's sanitizers take get_if's
        // pointer test for one that is not a constant expression.
        if (std::holds_alternative<Value Record::*>(row.field) && std::get<Value Record::*>(row.field) == field)
            return std::get<Value>(row.byDefault);
    }
    throw "a field without a row in kSettingRows";
}

struct ColorEntry {
    std::string_view name;  // UTF-8, translated in the context "ColorTable" where shown
    std::uint32_t value;    // 0x00BBGGRR
};

// A colour setting is a row index: the dialog lists the names in this order.
// Rows 3 and 5, and rows 8 and 14, share a value; all stay, since stored
// indices refer to them.
inline constexpr std::array<ColorEntry, 18> ColorTable{{
    {QT_TRANSLATE_NOOP("ColorTable", "空色"), 0x00FFFF00},
    {QT_TRANSLATE_NOOP("ColorTable", "黒色"), 0x00000000},
    {QT_TRANSLATE_NOOP("ColorTable", "青色"), 0x00FF0000},
    {QT_TRANSLATE_NOOP("ColorTable", "灰色（暗）"), 0x00808080},
    {QT_TRANSLATE_NOOP("ColorTable", "赤紫色"), 0x00FF00FF},
    {QT_TRANSLATE_NOOP("ColorTable", "灰色"), 0x00808080},
    {QT_TRANSLATE_NOOP("ColorTable", "緑色"), 0x00008000},
    {QT_TRANSLATE_NOOP("ColorTable", "濃緑色"), 0x0000FF00},
    {QT_TRANSLATE_NOOP("ColorTable", "灰色（明）"), 0x00C0C0C0},
    {QT_TRANSLATE_NOOP("ColorTable", "栗色"), 0x00000080},
    {QT_TRANSLATE_NOOP("ColorTable", "濃紺色"), 0x00800000},
    {QT_TRANSLATE_NOOP("ColorTable", "黄緑色"), 0x00008080},
    {QT_TRANSLATE_NOOP("ColorTable", "紫色"), 0x00800080},
    {QT_TRANSLATE_NOOP("ColorTable", "赤色"), 0x000000FF},
    {QT_TRANSLATE_NOOP("ColorTable", "銀色"), 0x00C0C0C0},
    {QT_TRANSLATE_NOOP("ColorTable", "暗青緑色"), 0x00808000},
    {QT_TRANSLATE_NOOP("ColorTable", "白色"), 0x00FFFFFF},
    {QT_TRANSLATE_NOOP("ColorTable", "黄色"), 0x0000FFFF},
}};

// The executable's path with its extension replaced by ".INI", or ".INI"
// appended when it has none. Only the last path component can have an
// extension, and a leading dot (a hidden file) is not one.
std::string IniPathForExecutable(std::string exePath);

// Reads the keys of kSettingRows in their order; a missing file or key gives
// the defaults, and no value is validated or clamped.
void ReadSettings(platform::TIniFile& ini, ClockSettings& settings, WindowSettings& window);

// Writes the keys of kSettingRows in their order (a row not writtenWhenDefault
// only when it differs from its default or is in the file), then replaces the file once.
// Raises platform::EIniFileException ("<path> に書き込めません") when the file
// cannot be written; the old file then stays as it was. A text that cannot
// stand in a line (a line break or NUL in a file name) is not written: its
// key keeps the line it had, and every other key is still saved.
void WriteSettings(platform::TIniFile& ini, const ClockSettings& settings, const WindowSettings& window);

// The keys that another hand changed in the file: each key whose value in
// `file` differs from `before` (what the clock last read from or wrote to
// it) takes that value into `mine`; the others keep mine. True when any did.
bool TakeChangedKeys(const StoredSettings& before, const StoredSettings& file, StoredSettings& mine);

#include "ClockSettings.h"

#include "inifile.h"

#include <filesystem>
#include <type_traits>

namespace {

// Splits a pointer to member into the field's type and the record it belongs to, which lets the
// visitors below choose by type at compile time.
template <class>
struct FieldOf;
template <class T, class Record>
struct FieldOf<T Record::*> {
    using Type = T;
    using In = Record;
};

// Calls visit(row, field, default) for every row, with the field in its
// record; the records may be const.
template <class Settings, class Window, class Visit>
void ForEachSetting(Settings& settings, Window& window, Visit&& visit) {
    for (const SettingRow& row : kSettingRows) {
        std::visit(
            [&](auto member) {
                using Field = FieldOf<decltype(member)>;
                // The two records have unrelated types, so the choice has to be an if constexpr
                // inside a lambda that returns a reference. Const records give const fields, which
                // is how WriteSettings shares this walk.
                auto& record = [&]() -> auto& {
                    if constexpr (std::is_same_v<typename Field::In, ClockSettings>)
                        return settings;
                    else
                        return window;
                }();
                auto& field = record.*member;
                if constexpr (std::is_same_v<typename Field::Type, std::string>)
                    visit(row, field, std::get<std::string_view>(row.byDefault));
                else
                    visit(row, field, std::get<typename Field::Type>(row.byDefault));
            },
            row.field);
    }
}

// A row whose default is not of its field's type would throw at run time.
constexpr bool RowsAreConsistent() {
    for (const SettingRow& row : kSettingRows) {
        const bool consistent = std::visit(
            [&](auto member) {
                using Type = typename FieldOf<decltype(member)>::Type;
                if constexpr (std::is_same_v<Type, std::string>)
                    return std::holds_alternative<std::string_view>(row.byDefault);
                else
                    return std::holds_alternative<Type>(row.byDefault);
            },
            row.field);
        if (!consistent) return false;
    }
    return true;
}
// Makes a row with a mismatched default a compile error, so the std::get calls in ForEachSetting
// cannot throw.
static_assert(RowsAreConsistent());

void SetDefaults(ClockSettings& settings, WindowSettings& window) {
    ForEachSetting(settings, window, [](const SettingRow&, auto& field, auto byDefault) { field = byDefault; });
}

}  // namespace

// The rows fill both records, so the window record is made only to be dropped;
// WindowSettings::Defaults does the reverse.
ClockSettings ClockSettings::Defaults() {
    ClockSettings settings;
    WindowSettings window;
    SetDefaults(settings, window);
    return settings;
}

WindowSettings WindowSettings::Defaults() {
    ClockSettings settings;
    WindowSettings window;
    SetDefaults(settings, window);
    return window;
}

// "/opt/clock.bin" gives "/opt/clock.INI", and "/opt/.clock" gives "/opt/.clock.INI".
std::string IniPathForExecutable(std::string exePath) {
    // A leading dot (a hidden file) is no extension; only the last component can have one.
    return std::filesystem::path(std::move(exePath)).replace_extension(".INI").string();
}

void ReadSettings(platform::TIniFile& ini, ClockSettings& settings, WindowSettings& window) {
    ForEachSetting(settings, window, [&](const SettingRow& row, auto& field, auto byDefault) {
        const std::string_view key = row.key;
        using Type = std::remove_reference_t<decltype(field)>;
        // The last branch takes every remaining type for an integer, so a new field type needs its
        // own branch here and in WriteSettings.
        if constexpr (std::is_same_v<Type, std::string>)
            field = ini.ReadString(kIniSection, key, byDefault);
        else if constexpr (std::is_same_v<Type, bool>)
            field = ini.ReadBool(kIniSection, key, byDefault);
        else
            field = ini.ReadInteger(kIniSection, key, byDefault);
    });
}

void WriteSettings(platform::TIniFile& ini, const ClockSettings& settings, const WindowSettings& window) {
    ForEachSetting(settings, window, [&](const SettingRow& row, const auto& field, auto byDefault) {
        const std::string_view key = row.key;
        // The check for an existing key matters when a value returns to its default: with
        // SCALE=150 in the file and 100 set again, skipping the row would bring 150 back at the
        // next start.
        if (!row.writtenWhenDefault && field == byDefault && !ini.ValueExists(kIniSection, key)) return;
        using Type = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<Type, std::string>) {
            // Stored, it would break the file's lines; the key keeps its old line.
            if (platform::FitsInProfileLine(field)) ini.WriteString(kIniSection, key, field);
        } else if constexpr (std::is_same_v<Type, bool>) {
            ini.WriteBool(kIniSection, key, field);
        } else {
            ini.WriteInteger(kIniSection, key, field);
        }
    });
    ini.UpdateFile();
}

namespace {

// The field of a row in a stored record, const when the record is.
template <class Member>
auto& FieldIn(auto& stored, Member member) {
    if constexpr (std::is_same_v<typename FieldOf<Member>::In, ClockSettings>)
        return stored.settings.*member;
    else
        return stored.window.*member;
}

}  // namespace

bool TakeChangedKeys(const StoredSettings& before, const StoredSettings& file, StoredSettings& mine) {
    bool taken = false;
    for (const SettingRow& row : kSettingRows) {
        std::visit(
            [&](auto member) {
                if (FieldIn(before, member) == FieldIn(file, member)) return;
                FieldIn(mine, member) = FieldIn(file, member);
                taken = true;
            },
            row.field);
    }
    return taken;
}

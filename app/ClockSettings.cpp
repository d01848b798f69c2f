/*
 * Derives the INI path from the executable's path and moves the clock's settings between that
 * file's keys and two plain records. Reading and writing must use the same key for each field, or
 * a saved value would come back as its default.
 */
#include "app/ClockSettings.h"

#include "platform/inifile.h"

ClockSettings ClockSettings::Zeroed() {
    // One value for each field, in declaration order. A field left off the end would silently take
    // its default from the header, so MK_SIZE would become 2 instead of 0.
    return {"", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

std::string IniPathForExecutable(std::string exePath) {
    std::size_t nameStart = exePath.rfind('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::size_t dot = exePath.rfind('.');
    // A dot counts only after the first character of the name. "/opt/clock.bin" gives
    // "/opt/clock.INI"; in "/opt/a.b/clock" the name starts at 9 and the dot is at 6, so ".INI" is
    // appended. "/opt/.clock" has both at 5 and becomes "/opt/.clock.INI".
    if (dot != std::string::npos && dot > nameStart) exePath.erase(dot);
    return exePath + ".INI";
}

void ReadSettings(platform::TIniFile& ini, ClockSettings& s, WindowSettings& w) {
    namespace K = IniKeys;
    // Default-constructed records supply the fallbacks, so a first start and a missing key share
    // one source of defaults. Whatever s and w held before is overwritten.
    const ClockSettings d;
    const WindowSettings dw;
    s.FileName = ini.ReadString(K::Section, K::FILENAME, d.FileName);
    s.TRNS = ini.ReadBool(K::Section, K::TRNS, d.TRNS);
    s.P0X = ini.ReadInteger(K::Section, K::P0X, d.P0X);
    s.P0Y = ini.ReadInteger(K::Section, K::P0Y, d.P0Y);
    s.H_COLOR = ini.ReadInteger(K::Section, K::H_COLOR, d.H_COLOR);
    s.H_LENGTH = ini.ReadInteger(K::Section, K::H_LENGTH, d.H_LENGTH);
    s.M_COLOR = ini.ReadInteger(K::Section, K::M_COLOR, d.M_COLOR);
    s.M_LENGTH = ini.ReadInteger(K::Section, K::M_LENGTH, d.M_LENGTH);
    s.S_COLOR = ini.ReadInteger(K::Section, K::S_COLOR, d.S_COLOR);
    s.S_LENGTH = ini.ReadInteger(K::Section, K::S_LENGTH, d.S_LENGTH);
    s.MK_COLOR = ini.ReadInteger(K::Section, K::MK_COLOR, d.MK_COLOR);
    s.MK_LENGTH = ini.ReadInteger(K::Section, K::MK_LENGTH, d.MK_LENGTH);
    s.MK_SIZE = ini.ReadInteger(K::Section, K::MK_SIZE, d.MK_SIZE);
    w.Left = ini.ReadInteger(K::Section, K::FORM_LEFT, dw.Left);
    w.Top = ini.ReadInteger(K::Section, K::FORM_TOP, dw.Top);
    w.CanMove = ini.ReadBool(K::Section, K::MOVE, dw.CanMove);
    w.Place = ini.ReadInteger(K::Section, K::PLACE, dw.Place);
}

void WriteSettings(platform::TIniFile& ini, const ClockSettings& s, const WindowSettings& w) {
    namespace K = IniKeys;
    ini.WriteString(K::Section, K::FILENAME, s.FileName);
    ini.WriteBool(K::Section, K::TRNS, s.TRNS);
    ini.WriteInteger(K::Section, K::P0X, s.P0X);
    ini.WriteInteger(K::Section, K::P0Y, s.P0Y);
    ini.WriteInteger(K::Section, K::H_COLOR, s.H_COLOR);
    ini.WriteInteger(K::Section, K::H_LENGTH, s.H_LENGTH);
    ini.WriteInteger(K::Section, K::M_COLOR, s.M_COLOR);
    ini.WriteInteger(K::Section, K::M_LENGTH, s.M_LENGTH);
    ini.WriteInteger(K::Section, K::S_COLOR, s.S_COLOR);
    ini.WriteInteger(K::Section, K::S_LENGTH, s.S_LENGTH);
    ini.WriteInteger(K::Section, K::MK_COLOR, s.MK_COLOR);
    ini.WriteInteger(K::Section, K::MK_LENGTH, s.MK_LENGTH);
    ini.WriteInteger(K::Section, K::MK_SIZE, s.MK_SIZE);
    ini.WriteInteger(K::Section, K::FORM_LEFT, w.Left);
    ini.WriteInteger(K::Section, K::FORM_TOP, w.Top);
    ini.WriteBool(K::Section, K::MOVE, w.CanMove);
    ini.WriteInteger(K::Section, K::PLACE, w.Place);
    // The last step, after every key has been set, so the file is replaced once with a complete
    // set of values.
    ini.UpdateFile();
}

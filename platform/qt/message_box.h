// Message boxes standing for the system's MessageBoxA, with its flag and
// answer values, so the window code reads like the design it follows.
#pragma once

#include <QString>

#include <functional>

class QWidget;

inline constexpr unsigned MB_OK = 0x00000000;
inline constexpr unsigned MB_YESNO = 0x00000004;
inline constexpr unsigned MB_ICONERROR = 0x00000010;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// IDCANCEL without a box once the program is closing (EndModalLoops).
int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags);

// Tests answer the boxes instead of a person: the hook gets what the box
// would show and returns the button pressed.
using MessageBoxHook = std::function<int(const QString& text, const QString& caption, unsigned flags)>;
void SetMessageBoxHook(MessageBoxHook hook);

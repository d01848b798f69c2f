// The desktop test bench: the real clock started in a folder of its own,
// xdotool as the person's hands, pictures made for a test, and waiting for
// the desktop to settle.
#pragma once

#include "xprobe.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// Polls until `done` holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 4s);
// Waits until the window manager and the client owning `window` have each
// handled everything that came before, and what each asked of the other in
// answer: the moment for anything they would do about it has passed. What
// must not happen is checked after this. False when one of them did not
// answer within `limit`.
bool CaughtUp(XProbe& x, xcb_window_t window, std::chrono::milliseconds limit = 10s);
// Waits until `area` no longer shows `shown`: a ticking clock's next frame.
// False when it still did after `limit`.
bool WaitForNextFrame(XProbe& x, const ScreenRect& area, const std::vector<std::uint32_t>& shown,
                      std::chrono::milliseconds limit);

// A folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// An 8-bit picture: palette and one index per pixel, top row first.
struct IndexedPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    std::vector<std::uint8_t> index;
};
void WriteBmp8(const std::filesystem::path& file, const IndexedPicture& picture);
// A 24-bit picture of one colour.
void WriteBmp24Plain(const std::filesystem::path& file, int width, int height, std::uint32_t rgb);

// Which pixels of an uncompressed 8 or 24-bit BMP file differ from its
// top-left pixel (what transparency keeps), read without the program's code.
struct PictureMask {
    int width = 0, height = 0;
    std::vector<bool> kept;
    bool At(int x, int y) const { return kept[static_cast<std::size_t>(y) * width + x]; }
};
PictureMask ReadMaskOfBmp(const std::filesystem::path& file);
// Every pixel of a BMP file kept: the mask of a window that stays rectangular.
PictureMask WholePicture(const std::filesystem::path& file);

// The colour of every pixel of an uncompressed 8 or 24-bit BMP file, read
// without the program's code: what the screen should show of the picture.
struct PictureColours {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, top row first
    std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};
PictureColours ReadColoursOfBmp(const std::filesystem::path& file);

// The folder holding the sample dials of the repository, and the third-party
// BMP suite.
std::filesystem::path DialsFolder();
std::filesystem::path BmpSuiteFolder();

// velmorin.INI's keys in section VELMORIN, as written by hand in a test.
std::string IniText(const std::map<std::string, std::string>& keys);
// A key of the INI file as the program left it; nullopt when missing.
std::optional<std::string> IniValue(const std::string& text, const std::string& key);

// The real program, copied with its dial into a temporary folder (it writes
// velmorin.INI beside itself) and started there on the test's X server.
// The window manager the test session runs (VELMORIN_WM; openbox by default).
std::string WindowManager();

class ClockProcess {
public:
    // `dial` is copied into the folder under its own name; `ini` becomes velmorin.INI.
    ClockProcess(XProbe& x, const std::filesystem::path& dial, const std::string& ini);
    // The program started again in `first`'s folder, with the same
    // environment (its runtime folder too) and `args`, as a person starts it
    // a second time; its own standard error.
    ClockProcess(XProbe& x, const ClockProcess& first, const std::vector<std::string>& args);
    ~ClockProcess();
    ClockProcess(const ClockProcess&) = delete;
    ClockProcess& operator=(const ClockProcess&) = delete;

    // Waits until the clock window is mapped; empty when it came up, else what went wrong.
    std::string WaitForWindow(std::chrono::milliseconds limit = 8s);
    xcb_window_t Window() const { return window_; }
    ScreenRect Geometry();
    bool Running();
    // Waits for the program to end; its exit status, or nullopt when it is still running.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);

    std::string Ini() const;
    std::string Stderr() const;
    // The menus the program showed (VELMORIN_TRACE_MENU), one line each.
    std::vector<std::string> MenusShown() const;
    const std::filesystem::path& Folder() const { return folder_; }
    pid_t Pid() const { return pid_; }

private:
    void Start(const std::vector<std::string>& args);

    XProbe& x_;
    std::optional<TempFolder> ownFolder_;
    std::filesystem::path folder_;
    std::filesystem::path stderr_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    xcb_window_t window_ = 0;
};

// The person at the desktop, through xdotool.
namespace person {
void MoveTo(int x, int y);
void Click(int x, int y, int button = 1);
// Presses the left button at `from` on `window`, moves in steps to `to`,
// and lets go; each step once the window and the window manager have
// handled the one before.
void Drag(XProbe& x, xcb_window_t window, int fromX, int fromY, int toX, int toY);
void Keys(const std::vector<std::string>& keys);
// Minimises a window, and brings it back as a taskbar or pager would.
void Minimise(xcb_window_t window);
void Activate(xcb_window_t window);
}  // namespace person

// A right click at (x, y) that should open the clock's menu: the menu's
// window, or 0 when none appeared. Two right clicks within Qt's double-click
// time (400 ms) and distance (5 pixels) are a double click, and its second
// press, on the corner of the menu the first opened, closes that menu: a
// test that opens the menu again at once clicks at least kNextClickApart
// pixels from the last click.
xcb_window_t OpenMenuAt(XProbe& x, int px, int py);
constexpr int kNextClickApart = 12;
// The menu opened at (x, y) and its first item, About, chosen: the box's
// window once it is viewable, or 0 when no menu or no box appeared.
xcb_window_t OpenAboutBoxAt(XProbe& x, int px, int py);

// Saves the whole screen as a PNG beside the test program for a person to
// look at; returns where.
std::string SaveScreenshot(const std::string& name);

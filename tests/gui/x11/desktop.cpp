/*
 * Gives the X11 tests their tools: BMP pictures written and read back byte by byte, a clock
 * process run in a folder of its own, and mouse and keyboard input sent through xdotool. A test
 * usually writes or picks a picture, starts a ClockProcess with it, calls WaitForWindow, and then
 * compares what XProbe reports with the mask or colours read from the same file. Input and the
 * clock's answer run in separate processes, so WaitUntil polls for a result, while CaughtUp makes
 * sure that what was sent before has been handled. Geometry relies on the window that
 * WaitForWindow found.
 */
#include "desktop.h"

#include "bmpsuite.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The pause between two checks in WaitUntil, so a wait can run past its limit by about this much
// plus the time one check takes.
constexpr auto kPoll = 20ms;
// WaitForWindow tells the clock's own window from others of the same process by this title.
constexpr const char* kClockTitle = "Velmorin";

// BMP numbers are stored low byte first: 0x1234 goes out as 34 12.
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Only the two headers: the caller must append colours * 4 bytes of palette and then dataSize
// bytes of pixels, or the offsets written here are wrong. With 2 colours the pixels start at 14 +
// 40 + 8 = 62. A positive height tells readers that the bottom row comes first.
std::string BmpHeaders(int width, int height, int bits, std::uint32_t colours, std::uint32_t dataSize) {
    const std::uint32_t offBits = 14 + 40 + colours * 4;
    std::string out = "BM";
    Put32(out, offBits + dataSize);
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bits));
    Put32(out, 0);  // BI_RGB
    Put32(out, dataSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colours);
    Put32(out, 0);
    return out;
}

// The one check after the write also catches a file that could not be opened, since its stream
// stays in the failed state.
void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A file that is missing reads as an empty string; the BMP readers then reject it by its size.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Goes from the highest byte down, so the bytes 2C 01 give 0x012C = 300. The range from at to at +
// bytes must lie within b.
std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Runs a helper program to its end; its exit status.
int RunProgram(const std::vector<std::string>& args) {
    // The pointers borrow the strings in args, which live until the program has ended. The list
    // must end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run " + args[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns once xdotool has ended, which does not mean that any window has handled the input yet;
// callers wait for that themselves.
void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    if (RunProgram(args) != 0) throw std::runtime_error("xdotool failed");
}

}  // namespace

// The condition is checked before the time, so it runs at least once even with a limit of zero,
// and once more after the last pause. The steady clock keeps a change of the system time from
// cutting the wait short or stretching it.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
}

// The limit goes to each of the six waits below, not to the whole, so a slow desktop can take
// several times as long. The first one that fails ends the call with false.
bool CaughtUp(XProbe& x, xcb_window_t window, std::chrono::milliseconds limit) {
    // Qt answers a ping as it reads it, before it hands on the input events
    // read with it: the second ping is answered only after those.
    auto client = [&] { return x.ClientCaughtUp(window, limit) && x.ClientCaughtUp(window, limit); };
    // The second round covers what the first set off: a request the client made to the window
    // manager while catching up is handled there next, and its effects reach the client before the
    // last pings.
    return x.WindowManagerCaughtUp(limit) && client() && x.WindowManagerCaughtUp(limit) && client();
}

// The pixels in shown must come from an earlier grab of the same area. One differing pixel is
// enough; false means the area looked the same until the limit.
bool WaitForNextFrame(XProbe& x, const ScreenRect& area, const std::vector<std::uint32_t>& shown,
                      std::chrono::milliseconds limit) {
    return WaitUntil([&] { return x.Grab(area).rgb != shown; }, limit);
}

// mkdtemp replaces the XXXXXX in place, so it needs a writable string, which afterwards holds the
// real path.
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "velmorin-x11-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

// The form with an error code does not throw when a file cannot be removed, which matters because
// an exception leaving a destructor would end the test program.
TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Needs width * height entries in index, top row first. Rows in the file are padded to a multiple
// of 4 bytes: a width of 5 takes (5 + 3) & ~3 = 8.
void WriteBmp8(const fs::path& file, const IndexedPicture& p) {
    const int row = (p.width + 3) & ~3;
    std::string data(static_cast<std::size_t>(row) * p.height, '\0');
    for (int y = 0; y < p.height; ++y)  // bottom row first in the file
        for (int x = 0; x < p.width; ++x)
            data[static_cast<std::size_t>(p.height - 1 - y) * row + x] =
                static_cast<char>(p.index[static_cast<std::size_t>(y) * p.width + x]);
    std::string out = BmpHeaders(p.width, p.height, 8, static_cast<std::uint32_t>(p.palette.size()),
                                 static_cast<std::uint32_t>(data.size()));
    // Palette entries are blue, green, red and a zero byte: 0x203060 is stored as 60 30 20 00.
    for (std::uint32_t c : p.palette) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>((c >> 16) & 0xFF);
        out += '\0';
    }
    WriteFile(file, out + data);
}

// All rows are alike, so their order does not matter here. The padding does: a width of 121 needs
// 363 bytes and takes 364.
void WriteBmp24Plain(const fs::path& file, int width, int height, std::uint32_t rgb) {
    const int row = (width * 3 + 3) & ~3;
    std::string data(static_cast<std::size_t>(row) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3;
            data[at] = static_cast<char>(rgb & 0xFF);
            data[at + 1] = static_cast<char>((rgb >> 8) & 0xFF);
            data[at + 2] = static_cast<char>((rgb >> 16) & 0xFF);
        }
    WriteFile(file, BmpHeaders(width, height, 24, 0, static_cast<std::uint32_t>(data.size())) + data);
}

// Works out which pixels the clock should keep: those that differ from the top left one, which is
// taken as the ground. Stored values are compared, so in an 8-bit file two palette entries of the
// same colour count as different. A picture of one colour gives a mask with nothing kept.
PictureMask ReadMaskOfBmp(const fs::path& file) {
    const std::string b = ReadFile(file);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("not a BMP file: " + file.string());
    const std::uint32_t offBits = Le(b, 10, 4);
    const int width = static_cast<int>(Le(b, 18, 4));
    // A negative height marks a file whose top row comes first.
    const int rawHeight = static_cast<std::int32_t>(Le(b, 22, 4));
    const int bits = static_cast<int>(Le(b, 28, 2));
    const std::uint32_t compression = Le(b, 30, 4);
    if (compression != 0 || (bits != 8 && bits != 24))
        throw std::runtime_error("the test reads only uncompressed 8 and 24-bit files: " + file.string());
    const int height = std::abs(rawHeight);
    const int bytesPerPixel = bits / 8;
    // Rounds the row up to whole 32-bit units: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8
    // bytes, the same as WriteBmp8 writes.
    const std::size_t row = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    auto value = [&](int x, int y) {
        const std::size_t fileRow =
            rawHeight > 0 ? static_cast<std::size_t>(height - 1 - y) : static_cast<std::size_t>(y);
        return Le(b, offBits + fileRow * row + static_cast<std::size_t>(x) * bytesPerPixel, bytesPerPixel);
    };
    PictureMask mask{width, height, std::vector<bool>(static_cast<std::size_t>(width) * height)};
    const std::uint32_t ground = value(0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) mask.kept[static_cast<std::size_t>(y) * width + x] = value(x, y) != ground;
    return mask;
}

// Reads nothing but the size, so it also takes depths and compressions that ReadMaskOfBmp refuses.
PictureMask WholePicture(const fs::path& file) {
    const std::string b = ReadFile(file);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("not a BMP file: " + file.string());
    const int width = static_cast<int>(Le(b, 18, 4));
    const int height = std::abs(static_cast<std::int32_t>(Le(b, 22, 4)));
    return {width, height, std::vector<bool>(static_cast<std::size_t>(width) * height, true)};
}

// Gives each pixel as 0xRRGGBB, top row first whatever the order in the file. Le puts the first
// byte lowest, so blue, green, red come out in that form, and reading 3 bytes leaves out the
// fourth of a palette entry.
PictureColours ReadColoursOfBmp(const fs::path& file) {
    const std::string b = ReadFile(file);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("not a BMP file: " + file.string());
    const std::uint32_t offBits = Le(b, 10, 4);
    // The palette follows the info header, whose size is stored at offset 14: with 40 bytes it
    // starts at 54.
    const std::uint32_t paletteAt = 14 + Le(b, 14, 4);
    const int width = static_cast<int>(Le(b, 18, 4));
    const int rawHeight = static_cast<std::int32_t>(Le(b, 22, 4));
    const int bits = static_cast<int>(Le(b, 28, 2));
    if (Le(b, 30, 4) != 0 || (bits != 8 && bits != 24))
        throw std::runtime_error("the test reads only uncompressed 8 and 24-bit files: " + file.string());
    const int height = std::abs(rawHeight);
    const std::size_t row = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    PictureColours out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        const std::size_t fileRow =
            rawHeight > 0 ? static_cast<std::size_t>(height - 1 - y) : static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = offBits + fileRow * row + static_cast<std::size_t>(x) * (bits / 8);
            // Both a palette entry and a 24-bit pixel are stored blue, green, red.
            out.rgb[static_cast<std::size_t>(y) * width + x] =
                bits == 8 ? Le(b, paletteAt + 4 * Le(b, at, 1), 3) : Le(b, at, 3);
        }
    }
    return out;
}

fs::path DialsFolder() { return VELMORIN_DIALS; }

fs::path BmpSuiteFolder() { return bmpsuite::Folder(); }

std::string IniText(const std::map<std::string, std::string>& keys) {
    std::string text = "[VELMORIN]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    return text;
}

// Takes the first line that starts with the key and an equals sign, in any section and with case
// respected. A key without a value gives an empty string, a key that is absent gives nullopt.
std::optional<std::string> IniValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

// The initialisers build on each other, so the class must declare ownFolder_, folder_ and stderr_
// in this order.
ClockProcess::ClockProcess(XProbe& x, const fs::path& dial, const std::string& ini)
    : x_(x), ownFolder_(std::in_place), folder_(ownFolder_->Path()), stderr_(folder_ / "stderr.txt") {
    const fs::path exe = folder_ / "velmorin";
    // The program finds its INI file through its own path: a copy, not a link.
    std::error_code linkFailed;
    // A hard link is a full name in this folder, unlike a symbolic link, which leads back to the
    // built program. It cannot cross file systems, and then the bytes are copied.
    fs::create_hard_link(VELMORIN_EXE, exe, linkFailed);
    if (linkFailed) fs::copy_file(VELMORIN_EXE, exe);
    fs::copy_file(dial, folder_ / dial.filename());
    WriteFile(folder_ / "velmorin.INI", ini);
    Start({});
}

// Starts another clock on the program and INI file of the first. ownFolder_ stays empty, so the
// folder still belongs to the first process object, which must outlive this one.
ClockProcess::ClockProcess(XProbe& x, const ClockProcess& first, const std::vector<std::string>& args)
    : x_(x), folder_(first.folder_) {
    // The loop does its work in the condition: it tries stderr-2.txt, stderr-3.txt and so on, and
    // stops with stderr_ set to the first name not yet taken.
    for (int n = 2; fs::exists(stderr_ = folder_ / ("stderr-" + std::to_string(n) + ".txt")); ++n) {
    }
    Start(args);
}

void ClockProcess::Start(const std::vector<std::string>& args) {
    const fs::path exe = folder_ / "velmorin";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = stderr_.string();
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The picture's relative name is looked up in the current folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());

    // Inherited values of the two variables are dropped first, or the clock would get each name
    // twice. The runtime folder is the clock's own folder, so a second clock started there shares
    // it, while one with a folder of its own does not.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("XDG_RUNTIME_DIR=" + folder_.string());
    env.push_back("VELMORIN_TRACE_MENU=1");
    // Taken only once env is complete: adding a string can move the others and leave these
    // pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string exeName = exe.string();
    std::vector<std::string> arguments{exeName};
    arguments.insert(arguments.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, exeName.c_str(), &actions, nullptr, argv.data(), envp.data());
    // Comes before the check so that the actions are released on failure too.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + exeName);
}

// Asks the clock to end, then forces it after 2 seconds. WaitForExit also collects the ended
// child. This runs before the members are destroyed, so the clock is stopped before its folder is
// removed.
ClockProcess::~ClockProcess() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    if (!WaitForExit(2s)) {
        kill(pid_, SIGKILL);
        WaitForExit(2s);
    }
}

// Also collects the exit status, which the system hands out only once; status_ keeps it for later
// calls, and pid_ is not asked about again.
bool ClockProcess::Running() {
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // An end by a signal is told apart as in a shell: SIGTERM, 15, gives 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

// Empty when the clock still runs after the limit.
std::optional<int> ClockProcess::WaitForExit(std::chrono::milliseconds limit) {
    WaitUntil([this] { return !Running(); }, limit);
    return status_;
}

// An empty result means success, with window_ set to a viewable window of this process that bears
// the clock's title; otherwise the text says what went wrong.
std::string ClockProcess::WaitForWindow(std::chrono::milliseconds limit) {
    std::string others;
    const bool up = WaitUntil(
        [&] {
            // A clock that has ended will show no window, so this stops the wait early. That is
            // why the result is checked with Running() before up is trusted.
            if (!Running()) return true;
            // Collected afresh in each round, so the message names only the windows seen last.
            others.clear();
            for (xcb_window_t w : x_.ClientsOfPid(pid_)) {
                if (!x_.IsViewable(w)) continue;
                if (x_.Name(w) == kClockTitle) {
                    window_ = w;
                    return true;
                }
                others += " \"" + x_.Name(w) + "\"";
            }
            return false;
        },
        limit);
    if (!Running()) return "the clock ended at once (exit status " + std::to_string(*status_) + "): " + Stderr();
    if (!up && !others.empty()) return "instead of the clock, windows titled" + others + " appeared";
    if (!up) return "no clock window appeared on the screen within " + std::to_string(limit.count()) + " ms";
    return {};
}

// Needs a successful WaitForWindow before it. If the window has no geometry to give, the default
// rectangle lets a polling comparison go on instead of throwing.
ScreenRect ClockProcess::Geometry() { return x_.Geometry(window_).value_or(ScreenRect{}); }

std::string ClockProcess::Ini() const { return ReadFile(folder_ / "velmorin.INI"); }

std::string ClockProcess::Stderr() const { return ReadFile(stderr_); }

// Reads the whole file again each time, so the list holds every menu reported since the start,
// oldest first.
std::vector<std::string> ClockProcess::MenusShown() const {
    std::vector<std::string> menus;
    std::istringstream lines(Stderr());
    std::string line;
    const std::string mark = "menu: ";
    while (std::getline(lines, line))
        if (line.rfind(mark, 0) == 0) menus.push_back(line.substr(mark.size()));
    return menus;
}

namespace person {

void MoveTo(int x, int y) { Xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

// xdotool clicks where the pointer is, hence the move first. Button 1 is left, 2 middle, 3 right.
void Click(int x, int y, int button) {
    MoveTo(x, y);
    Xdotool({"click", std::to_string(button)});
}

// Waits after each movement, so that the clock and the window manager handle the steps one by one.
// It does not wait after the release: the caller must do so before looking at the result.
void Drag(XProbe& x, xcb_window_t window, int fromX, int fromY, int toX, int toY) {
    auto caughtUp = [&] {
        if (!CaughtUp(x, window)) throw std::runtime_error("the clock or the window manager stopped answering");
    };
    MoveTo(fromX, fromY);
    caughtUp();
    Xdotool({"mousedown", "1"});
    // The clock has asked the window manager to move it, and the window manager has taken over.
    caughtUp();
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target: from 100 to
        // 150 the stops are 108, 116, 125, 133, 141, 150.
        MoveTo(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
        caughtUp();
    }
    // A last nudge: a window manager that starts its move on a motion after
    // taking over still gets one.
    MoveTo(toX + 1, toY);
    caughtUp();
    MoveTo(toX, toY);
    caughtUp();
    Xdotool({"mouseup", "1"});
}

// The keys go to whatever window has the keyboard, so the caller must see to that first.
void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"key", "--delay", "40"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdotool(args);
}

void Minimise(xcb_window_t window) { Xdotool({"windowminimize", std::to_string(window)}); }

void Activate(xcb_window_t window) { Xdotool({"windowactivate", std::to_string(window)}); }

}  // namespace person

// Menus bypass the window manager and are missing from its client list, so the menu is found as an
// override-redirect window that was not there before the click. Gives 0 when none appears or when
// it does not answer.
xcb_window_t OpenMenuAt(XProbe& x, int px, int py) {
    const std::vector<xcb_window_t> before = x.OverrideRedirectWindows();
    person::Click(px, py, 3);
    xcb_window_t menu = 0;
    WaitUntil([&] {
        for (xcb_window_t w : x.OverrideRedirectWindows())
            if (std::find(before.begin(), before.end(), w) == before.end()) menu = w;
        return menu != 0;
    });
    // The menu takes the keyboard once it is up and the clock has handled
    // its showing, and the release of the click with it.
    if (menu && !CaughtUp(x, menu)) return 0;
    return menu;
}

// Unlike the menu, the box is a window the window manager lists, so it is looked for among new
// clients. The list must be taken before the menu opens. Gives 0 when the menu or the box does not
// come up.
xcb_window_t OpenAboutBoxAt(XProbe& x, int px, int py) {
    const auto before = x.ClientList();
    if (OpenMenuAt(x, px, py) == 0) return 0;
    person::Keys({"Down", "Return"});  // the first item: About
    xcb_window_t box = 0;
    WaitUntil([&] {
        for (xcb_window_t w : x.ClientList())
            if (std::find(before.begin(), before.end(), w) == before.end() && x.IsViewable(w)) box = w;
        return box != 0;
    });
    return box;
}

// A second call with the same name under the same window manager writes to the same file.
std::string SaveScreenshot(const std::string& name) {
    // The tests of each window manager run side by side in one folder.
    const std::string file = (fs::current_path() / ("screenshot-" + name + "-" + WindowManager() + ".png")).string();
    RunProgram({"import", "-window", "root", file});
    return file;
}

// An empty variable counts as unset.
std::string WindowManager() {
    const char* wm = std::getenv("VELMORIN_WM");
    return wm && *wm ? wm : "openbox";
}

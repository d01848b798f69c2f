#include "Autostart.h"

#include "durable_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kAutostartFolder = "autostart";
constexpr const char* kProgramName = "velmorin";
constexpr const char* kEntrySuffix = ".desktop";
constexpr std::size_t kMaxStemInName = 32;
constexpr std::string_view kShellReserved = " \t\n\"'\\><~|&;$*?#()`";
// Each of these is in kShellReserved too, so an argument holding one is quoted and gets its
// backslash. A character added only here would stay unescaped in an unquoted argument.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// A string value of a desktop entry: a backslash stands for itself only when doubled.
std::string EscapeString(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x80 fits no case and gives 0.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask drops the length bits. For C3 A9, 0xC3 & 0x1F is 3, and shifting in 0x29 gives
        // 0xE9.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

std::string ErrorText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The folder, open for the calls that write in it; invalid with errno set.
platform::UniqueFd OpenFolder(const std::string& folder) {
    return platform::UniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void SyncFolder(const std::string& folder) {
    if (const platform::UniqueFd fd = OpenFolder(folder)) platform::SyncFolder(fd.Get());
}

}  // namespace

std::string AutostartFolder(const UserEnvironment& environment) {
    fs::path base = environment.xdgConfigHome;
    if (base.empty() || base.is_relative()) {
        const fs::path home = environment.home;
        // An empty home is not absolute either; both end in the empty string that the write and
        // remove functions report as an error.
        if (!home.is_absolute()) return {};
        base = home / ".config";
    }
    return (base / kAutostartFolder).string();
}

std::string AutostartEntryName(const std::string& settingsPath, bool defaultFile) {
    if (defaultFile) return std::string(kProgramName) + kEntrySuffix;
    std::string stem;
    // Unsafe characters at the start leave no mark, since the stem is still empty then. "my
    // clock!.ini" becomes "my_clock_" here and "my_clock" after the trimming below.
    for (char c : fs::path(settingsPath).stem().string()) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (safe) {
            stem += c;
        } else if (!stem.empty() && stem.back() != '_') {
            stem += '_';  // a run of others, a multi-byte character among them, is one mark
        }
    }
    // The cut comes before the trimming because it can itself leave a "_" at the end. The stem is
    // plain ASCII by now, so no character is split.
    if (stem.size() > kMaxStemInName) stem.resize(kMaxStemInName);
    while (!stem.empty() && stem.back() == '_') stem.pop_back();
    // Eight hex digits and the terminating NUL. The hash can tell apart files whose stems come out
    // the same, such as clock.ini in two folders.
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(SettingsPathHash(CanonicalSettingsPath(settingsPath))));
    return std::string(kProgramName) + "-" + (stem.empty() ? "" : stem + "-") + hash + kEntrySuffix;
}

// Two layers of escaping, and their order matters: the quoting rules first, the string value rules
// over the result. A single backslash thus ends up as four inside quotes, "$" gets two before it,
// and an empty argument becomes a pair of quotes.
std::string DesktopExecArgument(const std::string& argument) {
    const bool quote = argument.empty() || argument.find_first_of(kShellReserved) != std::string::npos;
    std::string arg;
    if (quote) arg += '"';
    for (char c : argument) {
        if (quote && kEscapedInQuotes.find(c) != std::string_view::npos) arg += '\\';
        if (c == '%') arg += '%';  // a literal %, not a field code
        arg += c;
    }
    if (quote) arg += '"';
    return EscapeString(arg);
}

std::string AutostartTextProblem(const std::string& path) {
    if (!IsUtf8(path)) return "is not UTF-8 text";
    for (char c : path) {
        // The cast matters where char is signed: bytes of multi-byte characters would be negative
        // and count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "holds a control character";
    }
    return {};
}

namespace {

// The entry's comment in each language the clock speaks; the name is the
// program's in all of them.
struct EntryComment {
    const char* language;  // the desktop entry's locale key; none for the default
    const char* comment;
};
constexpr EntryComment kEntryComments[] = {
    {nullptr, "Analog desktop clock, started with the session"},
    {"ja", "セッションと共に起動するデスクトップのアナログ時計"},
    {"de", "Analoge Uhr für den Schreibtisch, mit der Sitzung gestartet"},
    {"fr", "Horloge analogique de bureau, lancée avec la session"},
    {"es", "Reloj analógico de escritorio, iniciado con la sesión"},
    {"pt_BR", "Relógio analógico de área de trabalho, iniciado com a sessão"},
    {"zh_CN", "随会话启动的模拟桌面时钟"},
};

std::string LocalisedKeys(const std::string& name) {
    std::string keys;
    for (const auto& [language, comment] : kEntryComments) {
        const std::string suffix = language ? std::string("[") + language + "]" : std::string();
        keys += "Name" + suffix + "=" + name + "\n";
        keys += "Comment" + suffix + "=" + comment + "\n";
    }
    return keys;
}

}  // namespace

std::string AutostartEntry(const std::string& executable, const std::string& settingsPath, bool defaultFile) {
    std::string exec = DesktopExecArgument(executable);
    std::string name = "Velmorin";
    if (!defaultFile) {
        exec += " --config " + DesktopExecArgument(settingsPath);
        name += " (" + EscapeString(fs::path(settingsPath).filename().string()) + ")";
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           + LocalisedKeys(name) +
           "Exec=" + exec + "\n"
           // A clock removed or moved away is skipped quietly at login.
           "TryExec=" + EscapeString(executable) + "\n"
           "Icon=velmorin\n"
           "Terminal=false\n";
}

AutostartResult WriteAutostartEntry(const std::string& folder, const std::string& name, const std::string& text) {
    AutostartResult result;
    if (folder.empty()) {
        result.error = "no home folder to keep an autostart entry in";
        return result;
    }
    const fs::path entry = fs::path(folder) / name;
    result.entryPath = entry.string();
    // Private, as the XDG rules ask; a missing home folder is never made.
    for (const fs::path& made : {fs::path(folder).parent_path(), fs::path(folder)}) {
        if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            result.error = ErrorText("cannot make " + made.string(), errno);
            return result;
        }
    }
    const platform::UniqueFd at = OpenFolder(folder);
    // The temporary file is hidden and does not end in .desktop: no session takes it for an entry.
    const int error = at ? platform::ReplaceFileDurably(at.Get(), name, text, platform::NewFileMode()) : errno;
    if (error != 0) {
        result.error = ErrorText("cannot write " + result.entryPath, error);
        return result;
    }
    result.ok = true;
    return result;
}

AutostartResult RemoveAutostartEntry(const std::string& folder, const std::string& name) {
    AutostartResult result;
    if (folder.empty()) {
        result.error = "no home folder that could hold an autostart entry";
        return result;
    }
    result.entryPath = (fs::path(folder) / name).string();
    if (unlink(result.entryPath.c_str()) == 0) {
        result.wasThere = true;
        SyncFolder(folder);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        result.error = ErrorText("cannot remove " + result.entryPath, errno);
        return result;
    }
    result.ok = true;
    return result;
}

// The autostart entry: its name, its text, and the file written and removed.
#include "Autostart.h"
#include "UiLanguage.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string, the same as an empty file, so a caller that must tell
// them apart checks for the file first.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the value of the first Exec line, or an empty string when there is none. The key must
// follow a line start, so the "Exec=" inside "TryExec=" does not match; group 1 is that line start
// and group 2 the value.
std::string ExecLine(const std::string& entry) {
    std::smatch found;
    return std::regex_search(entry, found, std::regex("(^|\n)Exec=([^\n]*)")) ? found[2].str() : std::string();
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The name goes into the shell command unquoted, so pass only a plain program name.
bool Have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

struct EntryCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // ASCII letters, digits and underscores.
    const char* name;
    // An absolute path; the launch test rebuilds it below a temporary folder.
    const char* executable;
    const char* settings;  // empty: the program's default file
    const char* exec;      // the Exec value, as the file holds it
};

// Exec's two layers: an argument with a character the shell would take is
// quoted, `"`, `` ` ``, `$` and `\` escaped inside the quotes, "%" doubled;
// then the value is a string, whose backslashes are doubled again.
const EntryCase kEntries[] = {
    {"DefaultFileNeedsNoConfig", "/usr/bin/velmorin", "", "/usr/bin/velmorin"},
    {"ProgramInAFolderWithASpace", "/opt/my apps/velmorin", "", "\"/opt/my apps/velmorin\""},
    {"PlainFile", "/usr/bin/velmorin", "/home/u/tokyo.INI", "/usr/bin/velmorin --config /home/u/tokyo.INI"},
    {"Spaces", "/usr/bin/velmorin", "/home/u/my clocks/New York.INI",
     "/usr/bin/velmorin --config \"/home/u/my clocks/New York.INI\""},
    {"DoubleQuotes", "/usr/bin/velmorin", "/tmp/say \"hi\".INI",
     "/usr/bin/velmorin --config \"/tmp/say \\\\\"hi\\\\\".INI\""},
    {"SingleQuoteAndBacktick", "/usr/bin/velmorin", "/tmp/it's `now`.INI",
     "/usr/bin/velmorin --config \"/tmp/it's \\\\`now\\\\`.INI\""},
    {"Dollar", "/usr/bin/velmorin", "/tmp/$HOME.INI", "/usr/bin/velmorin --config \"/tmp/\\\\$HOME.INI\""},
    {"PercentIsNoFieldCode", "/usr/bin/velmorin", "/tmp/100%f.INI", "/usr/bin/velmorin --config /tmp/100%%f.INI"},
    {"PercentInQuotes", "/usr/bin/velmorin", "/tmp/50 %u.INI", "/usr/bin/velmorin --config \"/tmp/50 %%u.INI\""},
    {"Backslash", "/usr/bin/velmorin", "/tmp/back\\slash.INI",
     "/usr/bin/velmorin --config \"/tmp/back\\\\\\\\slash.INI\""},
    {"ShellCharacters", "/usr/bin/velmorin", "/tmp/a;b|c&d<e>f*g?h#i(j)~k.INI",
     "/usr/bin/velmorin --config \"/tmp/a;b|c&d<e>f*g?h#i(j)~k.INI\""},
    {"NonAscii", "/usr/bin/velmorin", "/home/u/時計/Zürich.INI", "/usr/bin/velmorin --config /home/u/時計/Zürich.INI"},
    {"Everything", "/opt/my $apps/velmorin", "/tmp/時計 \"$x\" 100% \\ é.INI",
     "\"/opt/my \\\\$apps/velmorin\" --config \"/tmp/時計 \\\\\"\\\\$x\\\\\" 100%% \\\\\\\\ é.INI\""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EntryCase. Without it a failure would print the row's raw bytes.
void PrintTo(const EntryCase& row, std::ostream* out) { *out << row.name; }

class AutostartEntryText : public ::testing::TestWithParam<EntryCase> {};

// In the Backslash row the one backslash of the path becomes two by the escape inside the quotes
// and four by the string layer, which the C++ literal spells as eight. The Dollar row's $ becomes
// \$ and then \\$. An empty settings path asks for the default file, and the last two checks make
// sure that such ordinary paths, the empty one included, are not refused.
TEST_P(AutostartEntryText, ExecQuotesTheProgramAndTheSettingsFile) {
    const EntryCase& row = GetParam();
    const std::string settings = row.settings;
    const std::string entry = AutostartEntry(row.executable, settings, settings.empty());
    EXPECT_EQ(ExecLine(entry), row.exec) << entry;
    EXPECT_EQ(AutostartTextProblem(row.executable), "");
    EXPECT_EQ(AutostartTextProblem(settings), "");
}

TEST_P(AutostartEntryText, PassesDesktopFileValidate) {
    if (!Have("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    const EntryCase& row = GetParam();
    const std::string settings = row.settings;
    bmptest::TempDir dir;
    // The validator also looks at the file's extension, so the entry gets its real name. For the
    // default file the path given here does not affect the name.
    const fs::path file = dir.Path(AutostartEntryName(settings.empty() ? "/x/velmorin.INI" : settings, settings.empty()));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the validator reads it.
    std::ofstream(file, std::ios::binary) << AutostartEntry(row.executable, settings, settings.empty());
    const std::string output = dir.Path("validate.out");
    const int status = std::system(("desktop-file-validate " + ShellQuoted(file.string()) + " >" +
                                    ShellQuoted(output) + " 2>&1").c_str());
    EXPECT_EQ(status, 0) << ReadText(output) << ReadText(file);
}

// What a desktop's launcher makes of the line: GLib's own parser (gio launch)
// runs a stand-in program that writes down the arguments it was given.
TEST_P(AutostartEntryText, LaunchGivesTheProgramTheSettingsFileUnchanged) {
    if (!Have("gio")) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    const EntryCase& row = GetParam();
    bmptest::TempDir dir;
    // The stand-in lives where the row's program does, inside the folder.
    const fs::path program = fs::path(dir.Path("")) / fs::path(row.executable).relative_path();
    fs::create_directories(program.parent_path());
    const fs::path written = fs::path(dir.Path("arguments"));
    // The script ends each argument with a zero byte, so spaces and quotes inside one cannot be
    // mistaken for a boundary; without arguments it still makes an empty file. It writes under a
    // ".part" name and renames at the end, so the loop below, which waits only for the final name
    // to exist, cannot read half a list.
    std::ofstream(program) << "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done >" << ShellQuoted(written.string() + ".part")
                           << " && mv " << ShellQuoted(written.string() + ".part") << " " << ShellQuoted(written.string())
                           << "\n";
    // A file made by a stream has no execute permission, and the launcher could not start it.
    fs::permissions(program, fs::perms::owner_all);
    const std::string settings = row.settings;
    const fs::path file = dir.Path("entry.desktop");
    std::ofstream(file, std::ios::binary) << AutostartEntry(program.string(), settings, settings.empty());
    // Both display variables are removed, so the launch does not reach for the display of the
    // session that runs the tests.
    ASSERT_EQ(std::system(("env -u DISPLAY -u WAYLAND_DISPLAY gio launch " + ShellQuoted(file.string()) +
                           " >/dev/null 2>&1").c_str()),
              0)
        << ReadText(file);
    // gio starts the program and returns; it writes its file when done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Looks every 20 ms for at most 30 seconds. The loop also ends on the deadline, so the file's
    // existence is checked again after it.
    while (!fs::exists(written) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Needed before the comparison: for the default file the expected text is empty, and a missing
    // file reads as empty too, so a program that did not run would pass.
    ASSERT_TRUE(fs::exists(written)) << "the stand-in never ran: " << ReadText(file);
    // The zero bytes are added as characters, since a "\0" literal would append nothing. For
    // /home/u/tokyo.INI this gives 8 + 1 + 17 + 1 = 27 bytes.
    const std::string expected = settings.empty() ? std::string() : std::string("--config") + '\0' + settings + '\0';
    EXPECT_EQ(ReadText(written), expected) << ReadText(file);
}

// Runs each TEST_P once per row, under names such as
// Paths/AutostartEntryText.PassesDesktopFileValidate/Spaces. The prefix keeps these apart from the
// plain tests of AutostartEntryText below, which take no row.
INSTANTIATE_TEST_SUITE_P(Paths, AutostartEntryText, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

TEST(AutostartEntryText, NamesTheFileAndSkipsAMissingProgram) {
    const std::string entry = AutostartEntry("/opt/v\\x/velmorin", "/home/u/tokyo.INI", false);
    EXPECT_NE(entry.find("\nName=Velmorin (tokyo.INI)\n"), std::string::npos) << entry;
    // TryExec holds a plain string without Exec's quoting layer, so one backslash becomes two
    // here, not four.
    EXPECT_NE(entry.find("\nTryExec=/opt/v\\\\x/velmorin\n"), std::string::npos) << entry;
    // rfind from position 0 can match only at the start, so this is a prefix test: the group
    // header and the type must come first.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u) << entry;
    EXPECT_NE(AutostartEntry("/usr/bin/velmorin", "", true).find("\nName=Velmorin\n"), std::string::npos);
}

// The session's list of startup programs shows the entry in the language the
// clock speaks: Japanese and each translation but English, the default.
TEST(AutostartEntryText, SpeaksEveryLanguageOfTheClock) {
    const std::string entry = AutostartEntry("/usr/bin/velmorin", "/home/u/tokyo.INI", false);
    std::vector<std::string_view> languages(kTranslatedLanguages.begin(), kTranslatedLanguages.end());
    languages.push_back(kSourceLanguage);
    for (std::string_view language : languages) {
        if (language == kFallbackLanguage) continue;
        const std::string key = "[" + std::string(language) + "]=";
        EXPECT_NE(entry.find("\nName" + key + "Velmorin (tokyo.INI)\n"), std::string::npos) << language << entry;
        const std::size_t comment = entry.find("\nComment" + key);
        // Stops the test here, because the next line computes with this position.
        ASSERT_NE(comment, std::string::npos) << language << entry;
        // Cuts out the comment's line, searching from comment + 1 to step over the newline that
        // the match begins with. A line equal to the bare key would mean an empty translation.
        EXPECT_NE(entry.substr(comment, entry.find('\n', comment + 1) - comment), "\nComment" + key) << language;
    }
}

// The malformed rows are byte sequences that a lax decoder would let through: C0 AF yields 0x2F,
// the slash, and ED A0 80 yields U+D800.
TEST(AutostartEntryText, RefusesNamesAnEntryCannotHold) {
    struct Row {
        const char* path;
        const char* why;
    } const rows[] = {
        {"/tmp/\xff\xfe.INI", "not UTF-8"},
        {"/tmp/\xc3.INI", "not UTF-8"},               // a sequence cut short
        {"/tmp/\xc0\xaf.INI", "not UTF-8"},           // an overlong "/"
        {"/tmp/\xed\xa0\x80.INI", "not UTF-8"},       // a surrogate
        {"/tmp/line\nbreak.INI", "control character"},
        {"/tmp/tab\there.INI", "control character"},
        {"/tmp/\x7f.INI", "control character"},
    };
    // An accepted name gives an empty problem text, in which no reason is found, so the check
    // fails for it as well as for a wrong reason.
    for (const Row& row : rows)
        EXPECT_NE(AutostartTextProblem(row.path).find(row.why), std::string::npos) << row.path;
}

TEST(AutostartEntryName, OneSafeNamePerSettingsFile) {
    bmptest::TempDir dir;
    // The readable middle part may be absent; the eight hex digits may not, except in the default
    // file's fixed name, which is compared separately.
    const std::regex safe("velmorin(-[A-Za-z0-9_-]+)?-[0-9a-f]{8}\\.desktop");
    EXPECT_EQ(AutostartEntryName(dir.Path("whatever.INI"), true), "velmorin.desktop");
    struct Row {
        const char* file;
        const char* start;
    } const rows[] = {
        {"tokyo.INI", "velmorin-tokyo-"},
        {"New York & co.INI", "velmorin-New_York_co-"},
        {"時計.INI", "velmorin-"},
        {"Zürich.INI", "velmorin-Z_rich-"},
        {"a-very-long-name-that-goes-on-and-on-and-on-and-on.INI", "velmorin-a-very-long-name-that-goes-on-an-"},
        {"../escape.INI", "velmorin-escape-"},
    };
    // The files are not created, so a name must be computable for a path that does not exist.
    // Unsafe runs shrink to one underscore (" & " and the two bytes of "ü" alike), and only the
    // last path component shows. The long name is cut to 32 characters: 8 + 1 + 32 + 1 + 8 + 8 =
    // 58, within the limit of 64.
    for (const Row& row : rows) {
        const std::string name = AutostartEntryName(dir.Path(row.file), false);
        EXPECT_TRUE(std::regex_match(name, safe)) << name;
        EXPECT_EQ(name.rfind(row.start, 0), 0u) << name;
        EXPECT_LE(name.size(), 64u) << name;
    }
    // The same file under another path has the same entry; another file, another entry.
    fs::create_directories(dir.Path("real"));
    fs::create_directory_symlink(dir.Path("real"), dir.Path("link"));
    EXPECT_EQ(AutostartEntryName(dir.Path("link/tokyo.INI"), false),
              AutostartEntryName(dir.Path("real/tokyo.INI"), false));
    EXPECT_EQ(AutostartEntryName(dir.Path("real/../real/tokyo.INI"), false),
              AutostartEntryName(dir.Path("real/tokyo.INI"), false));
    // Both names start with velmorin-tokyo-, so the hex digits alone must tell the two folders
    // apart.
    EXPECT_NE(AutostartEntryName(dir.Path("tokyo.INI"), false),
              AutostartEntryName(dir.Path("real/tokyo.INI"), false));
}

// The braces hold the value of XDG_CONFIG_HOME, then the home folder. A relative value counts as
// unset. With neither there is no folder, and the empty result is what writing and removing refuse
// below.
TEST(AutostartFolder, FollowsXdgConfigHomeOrTheHomeFolder) {
    EXPECT_EQ(AutostartFolder({"/cfg", "/home/u"}), "/cfg/autostart");
    EXPECT_EQ(AutostartFolder({"", "/home/u"}), "/home/u/.config/autostart");
    EXPECT_EQ(AutostartFolder({"relative/cfg", "/home/u"}), "/home/u/.config/autostart");
    EXPECT_EQ(AutostartFolder({"", ""}), "");
}

TEST(AutostartEntryFile, WrittenWholeInAPrivateFolderAndRemoved) {
    bmptest::TempDir dir;
    const fs::path folder = dir.Path("config/autostart");
    const AutostartResult written = WriteAutostartEntry(folder.string(), "velmorin.desktop", "first\n");
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.entryPath, (folder / "velmorin.desktop").string());
    EXPECT_EQ(ReadText(folder / "velmorin.desktop"), "first\n");
    // Neither folder existed before the call, so both modes come from it. The mask 07777 includes
    // the set-id and sticky bits, so the mode must be exactly 0700.
    for (const fs::path& made : {fs::path(dir.Path("config")), folder}) {
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
    // Written again: replaced, and nothing else left in the folder.
    ASSERT_TRUE(WriteAutostartEntry(folder.string(), "velmorin.desktop", "second\n").ok);
    EXPECT_EQ(ReadText(folder / "velmorin.desktop"), "second\n");
    // A count of one also shows that no temporary file stays behind after the replacement.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    const AutostartResult removed = RemoveAutostartEntry(folder.string(), "velmorin.desktop");
    EXPECT_TRUE(removed.ok && removed.wasThere) << removed.error;
    EXPECT_FALSE(fs::exists(folder / "velmorin.desktop"));
    // Removing an absent entry is a success; only wasThere tells it from a real removal.
    const AutostartResult again = RemoveAutostartEntry(folder.string(), "velmorin.desktop");
    EXPECT_TRUE(again.ok) << again.error;
    EXPECT_FALSE(again.wasThere);
}

TEST(AutostartEntryFile, FailsWithoutAHomeOrAParentFolder) {
    bmptest::TempDir dir;
    EXPECT_FALSE(WriteAutostartEntry("", "velmorin.desktop", "x").ok);
    EXPECT_FALSE(RemoveAutostartEntry("", "velmorin.desktop").ok);
    // A missing home folder is never made.
    const AutostartResult result =
        WriteAutostartEntry(dir.Path("no-home/.config/autostart"), "velmorin.desktop", "x");
    EXPECT_FALSE(result.ok);
    // The test above lets the parent of the autostart folder be made, but here that folder's own
    // parent is missing too. The error must name the folder that could not be made.
    EXPECT_NE(result.error.find("no-home/.config"), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(dir.Path("no-home")));
}

}  // namespace

// The profile layer and TIniFile: reading rules, writing that keeps every
// foreign byte, and saves that never leave a broken file behind.
#include "inifile.h"
#include "profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::EIniFileException;
using platform::ProfileFile;
using platform::SaveStep;
using platform::TIniFile;

namespace {

// Binary mode writes the bytes as given, so a "\r\n" or a lone "\r" in a test text reaches the
// disk unchanged. ASSERT_TRUE works only in a function that returns void and leaves only this
// helper: the test is marked failed, but its body goes on after the call.
void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// Returns nullopt when the file cannot be opened, which keeps a missing file apart from an empty
// one. Streaming an empty buffer sets the fail bit on the string stream, but str() still gives ""
// then. Callers that dereference the result at once rely on the file being there.
std::optional<std::string> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Lists the names directly in the folder, without going into subfolders. Comparing the whole set
// with the expected one catches a leftover temporary file whatever its name is.
std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The exact text that what() must carry, compared byte for byte. The path in it is the one the
// caller passed in, so for a link it names the link and not the file behind it.
std::string WriteError(const std::string& path) { return path + " に書き込めません"; }

// What stands behind the links in the link tests. The value "target" differs from the default
// "DEF", so the result of a read tells whether the link was followed.
const std::string kTargetText = "; kept\n[S]\nK=target\n";

// A fresh folder per test, removed afterwards even when a test made it or
// its files read-only. The save hook is always reset.
class IniTest : public ::testing::Test {
protected:
    // Only the folder is made here. ini_ is just a path in it, so a test starts without an INI
    // file until it writes one itself.
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "velmorin-ini-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer;
        // afterwards pattern holds the real folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ini_ = dir_ + "/velmorin.INI";
    }
    void TearDown() override {
        // Reset before anything else, because the hook belongs to the whole process and the hooks
        // set here can capture locals of a test body, which are gone by now.
        platform::SetSaveHook(nullptr);
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
            // The loop body runs before the iterator steps down into the folder, so a folder made
            // unreadable is opened up in time. Symbolic links are left out because a permission
            // change follows them and would hit the target, which need not be in this folder.
            // Files need no change: deleting one takes write permission on its folder, not on the
            // file.
            if (!e.is_symlink(ec) && e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        // The iterator does not yield the top folder itself, so a test that set it to 0555 needs
        // this step before its entries can be removed.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    std::string dir_;
    std::string ini_;
};

// ---------------------------------------------------------------- reading

struct ReadCase {
    // Doubles as the test's name suffix, for which GoogleTest accepts only letters, digits and
    // underscores, with no name used twice in a suite.
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;  // the default is "DEF"
};

// Without an output operator GoogleTest prints a parameter as raw bytes; with this one a failure
// shows the case name.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

// Three different runs make a cut at the wrong place visible: the first 2047 bytes are 1000 a,
// 1000 b and 47 c. It must stand above kReadCases, since globals of one file are initialised in
// the order they are defined.
const std::string kLong3000 = std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c');

// The rows pin down the order of the steps: blanks are trimmed first, then one matching pair of
// quotes is removed, so ` " a " ` gives ` a ` with its inner blanks. Only the first section of a
// name is searched, even if the key stands in a later one. In the last row 2046 letters are
// followed by a character of three bytes; a cut at 2047 would keep just its first byte, so the
// result ends at 2046.
const ReadCase kReadCases[] = {
    {"PlainValue", "[S]\nK=v\n", "S", "K", "v"},
    {"SectionAndKeyIgnoreCase", "[velMorin]\nfileName=pic.bmp\n", "VELMORIN", "FILENAME", "pic.bmp"},
    {"MissingKeyGivesDefault", "[S]\nA=1\n", "S", "K", "DEF"},
    {"MissingSectionGivesDefault", "[T]\nK=1\n", "S", "K", "DEF"},
    {"EmptyFileGivesDefault", "", "S", "K", "DEF"},
    {"KeyBeforeAnySectionIsNotInIt", "K=1\n[S]\nA=2\n", "S", "K", "DEF"},
    {"KeyOfNextSectionIsNotTaken", "[S]\nA=1\n[T]\nK=2\n", "S", "K", "DEF"},
    {"FirstDuplicateKeyWins", "[S]\nK=first\nK=second\n", "S", "K", "first"},
    {"FirstDuplicateSectionWins", "[S]\nK=first\n[S]\nK=second\n", "S", "K", "first"},
    {"KeyOnlyInLaterDuplicateSectionIsNotTaken", "[S]\nA=1\n[S]\nK=2\n", "S", "K", "DEF"},
    {"BlanksAroundNamesAndValueTrimmed", "  [ S ]  \n \t K \t=  two words \t\n", "S", "K", "two words"},
    {"EmptyValueIsEmptyNotDefault", "[S]\nK=\n", "S", "K", ""},
    {"BlankValueIsEmpty", "[S]\nK=   \n", "S", "K", ""},
    {"DoubleQuotesRemoved", "[S]\nK=\"a b\"\n", "S", "K", "a b"},
    {"SingleQuotesRemoved", "[S]\nK='a b'\n", "S", "K", "a b"},
    {"QuotesKeepInnerBlanks", "[S]\nK= \" a \" \n", "S", "K", " a "},
    {"OnlyOnePairOfQuotesRemoved", "[S]\nK=\"\"a\"\"\n", "S", "K", "\"a\""},
    {"UnmatchedQuotesKept", "[S]\nK=\"a'\n", "S", "K", "\"a'"},
    {"LoneQuoteKept", "[S]\nK=\"\n", "S", "K", "\""},
    {"EmptyQuotesGiveEmpty", "[S]\nK=\"\"\n", "S", "K", ""},
    {"EqualsSignInValueKept", "[S]\nK=a=b\n", "S", "K", "a=b"},
    {"CrlfLinesRead", "[S]\r\nA=1\r\nK=v\r\n", "S", "K", "v"},
    {"MixedLineEndsRead", "[T]\r\nX=1\n[S]\nK=v\r\n", "S", "K", "v"},
    {"LastLineWithoutLineEnd", "[S]\nK=v", "S", "K", "v"},
    {"LastLineCutAfterItsCarriageReturn", "[S]\r\nK=v\r", "S", "K", "v"},
    {"CarriageReturnInsideLineIsData", "[S]\nK=a\rb\n", "S", "K", "a\rb"},
    {"SemicolonLineIsComment", "[S]\n;K=x\n", "S", "K", "DEF"},
    {"HashLineIsComment", "[S]\n  # K=x\n", "S", "K", "DEF"},
    {"LineWithoutEqualsIgnored", "[S]\nK\nK=v\n", "S", "K", "v"},
    {"TextAfterSectionBracketIgnored", "[S] ; note\nK=v\n", "S", "K", "v"},
    {"UnclosedBracketIsNoSection", "[S\nK=v\n", "S", "K", "DEF"},
    {"Utf8ByteOrderMarkSkipped", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", "v"},
    {"Utf8ValueAsItIs", "[S]\nK=/home/ユーザー/時計.bmp\n", "S", "K", "/home/ユーザー/時計.bmp"},
    {"ShiftJisBytesPassThrough", "[S]\nK=\x8E\x9E\x8C\x76.bmp\n", "S", "K", "\x8E\x9E\x8C\x76.bmp"},
    {"LongValueCutTo2047", "[S]\nK=" + kLong3000 + "\n", "S", "K", kLong3000.substr(0, 2047)},
    {"ValueOf2047Kept", "[S]\nK=" + kLong3000.substr(0, 2047) + "\n", "S", "K", kLong3000.substr(0, 2047)},
    {"CutNeverSplitsUtf8Character", "[S]\nK=" + std::string(2046, 'a') + "あい\n", "S", "K", std::string(2046, 'a')},
};

// Takes the fresh folder and the hook reset from IniTest and adds GetParam() for the row under
// test; the other parameterised classes are built the same way.
class ReadStringCase : public IniTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadStringCase, GivesExpectedValue) {
    const ReadCase& c = GetParam();
    PutFile(ini_, c.file);
    // The free function and the class must follow the same rules, so each row goes through both.
    // The object is made after PutFile, when the file is already complete.
    EXPECT_EQ(platform::ReadProfileString(ini_, c.section, c.key, "DEF"), c.expected);
    TIniFile ini(ini_);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "DEF"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, ReadStringCase, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing file is no error for a reader: each type gives back the caller's default. The defaults
// 42 and true differ from 0 and false, so a zero result could not pass for them.
TEST_F(IniTest, MissingFileGivesDefaults) {
    TIniFile ini(ini_);
    EXPECT_EQ(ini.ReadString("S", "K", "DEF"), "DEF");
    EXPECT_EQ(ini.ReadInteger("S", "K", 42), 42);
    EXPECT_TRUE(ini.ReadBool("S", "K", true));
    EXPECT_FALSE(fs::exists(ini_)) << "reading must not create the file";
}

TEST_F(IniTest, LongDefaultIsCutLikeAValue) {
    // No file was made, so the result can only be the default, and it comes back with the same
    // limit of 2047 bytes as a stored value.
    EXPECT_EQ(platform::ReadProfileString(ini_, "S", "K", kLong3000), kLong3000.substr(0, 2047));
}

// Things at the path that are not a readable INI file all read as no file.
TEST_F(IniTest, NonFilesAtThePathGiveDefaults) {
    fs::create_directory(dir_ + "/folder.INI");
    ASSERT_EQ(mkfifo((dir_ + "/pipe.INI").c_str(), 0600), 0);  // would block a plain open
    PutFile(dir_ + "/plain", "x");
    // The third path uses an ordinary file as if it were a folder, so the system cannot even look
    // up the last name. None of the three may throw or hang.
    for (std::string path : {dir_ + "/folder.INI", dir_ + "/pipe.INI", dir_ + "/plain/velmorin.INI"}) {
        EXPECT_EQ(platform::ReadProfileString(path, "S", "K", "DEF"), "DEF") << path;
    }
}

TEST_F(IniTest, FileBeyondSizeLimitGivesDefaults) {
    PutFile(ini_, "[S]\nK=v\n");
    // Growing the file adds zero bytes at the end, so its start still holds a valid [S] with K=v.
    // "DEF" can therefore come only from the size limit, which is passed here by a single byte.
    fs::resize_file(ini_, platform::kMaxProfileFile + 1);  // sparse, quick
    EXPECT_EQ(platform::ReadProfileString(ini_, "S", "K", "DEF"), "DEF");
}

struct IntCase {
    const char* name;
    // Placed behind "K=" as it stands, so trimming and quote removal happen before the number is
    // parsed.
    const char* value;
    int expected;  // the default is 77
};

std::ostream& operator<<(std::ostream& os, const IntCase& c) { return os << c.name; }

// No row spells the number 77, so a result of 77 means that the default was taken. The whole text
// has to be a number: "12abc" does not count as 12. A leading zero does not mean octal, so "010"
// is 10 and not 8. Hex takes no sign and ends at INT_MAX: "0x80000000" gives the default instead
// of wrapping to INT_MIN.
const IntCase kIntCases[] = {
    {"Decimal", "20", 20},
    {"Negative", "-5", -5},
    {"PlusSign", "+5", 5},
    {"LeadingZerosAreDecimal", "010", 10},
    {"Zero", "0", 0},
    {"MinusZero", "-0", 0},
    {"HexLower", "0x14", 20},
    {"HexUpperPrefixMixedDigits", "0X1f", 31},
    {"HexLargestInt", "0x7FFFFFFF", INT_MAX},
    {"HexBeyondIntIsDefault", "0x80000000", 77},
    {"HexPrefixAloneIsDefault", "0x", 77},
    {"UpperHexPrefixAloneIsDefault", "0X", 77},
    {"HexWithBadDigitIsDefault", "0x1g", 77},
    {"HexWithSignIsDefault", "0x-1", 77},
    {"NegativeHexIsDefault", "-0x14", 77},
    {"HexWithInnerBlankIsDefault", "0x 14", 77},
    {"DigitsThenTextIsDefault", "12abc", 77},
    {"WordIsDefault", "abc", 77},
    {"EmptyIsDefault", "", 77},
    {"BlanksTrimmed", "  12  ", 12},
    {"InnerBlankIsDefault", "1 2", 77},
    {"LargestInt", "2147483647", INT_MAX},
    {"SmallestInt", "-2147483648", INT_MIN},
    {"AboveIntIsDefault", "2147483648", 77},
    {"BelowIntIsDefault", "-2147483649", 77},
    {"HugeIsDefault", "99999999999999999999999", 77},
    {"QuotedNumber", "\"42\"", 42},
    {"DoubleSignIsDefault", "--1", 77},
    {"MixedSignsIsDefault", "+-1", 77},
    {"SignAloneIsDefault", "-", 77},
    {"FractionIsDefault", "1.5", 77},
    {"ExponentIsDefault", "1e3", 77},
    {"FullWidthDigitsAreDefault", "１２", 77},
};

class ReadIntegerCase : public IniTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(ReadIntegerCase, GivesExpectedNumber) {
    PutFile(ini_, std::string("[S]\nK=") + GetParam().value + "\n");
    TIniFile ini(ini_);
    EXPECT_EQ(ini.ReadInteger("S", "K", 77), GetParam().expected) << "value \"" << GetParam().value << "\"";
}

INSTANTIATE_TEST_SUITE_P(Rules, ReadIntegerCase, ::testing::ValuesIn(kIntCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One line of the file and the default passed to the read. Both are needed, since a text that is
// no number hands the decision to the default.
struct BoolCase {
    const char* name;
    const char* line;  // nullptr: no key
    bool def;
    bool expected;
};

std::ostream& operator<<(std::ostream& os, const BoolCase& c) { return os << c.name; }

// In the rows where a number decides, the default is the opposite of the expected result, so
// returning the default could not pass. "yes" runs with both defaults and follows each of them,
// which shows that the word itself has no meaning.
const BoolCase kBoolCases[] = {
    {"OneIsTrue", "K=1", false, true},
    {"ZeroIsFalse", "K=0", true, false},
    {"TwoIsTrue", "K=2", false, true},
    {"MinusOneIsTrue", "K=-1", false, true},
    {"HexZeroIsFalse", "K=0x0", true, false},
    {"HexNonzeroIsTrue", "K=0x10", false, true},
    {"YesGivesDefaultTrue", "K=yes", true, true},
    {"YesGivesDefaultFalse", "K=yes", false, false},
    {"TrueWordGivesDefault", "K=true", false, false},
    {"EmptyGivesDefault", "K=", true, true},
    {"MissingGivesDefaultTrue", nullptr, true, true},
    {"MissingGivesDefaultFalse", nullptr, false, false},
};

class ReadBoolCase : public IniTest, public ::testing::WithParamInterface<BoolCase> {};

TEST_P(ReadBoolCase, GivesExpectedTruth) {
    const BoolCase& c = GetParam();
    // For a missing key the line A=1 stands in, so the file and its section exist and only K is
    // absent.
    PutFile(ini_, std::string("[S]\n") + (c.line ? c.line : "A=1") + "\n");
    TIniFile ini(ini_);
    EXPECT_EQ(ini.ReadBool("S", "K", c.def), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, ReadBoolCase, ::testing::ValuesIn(kBoolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- writing

struct WriteCase {
    const char* name;
    // nullopt and "" are separate cases: the first must create the file, the second replaces an
    // empty one.
    std::optional<std::string> before;  // nullopt: no file yet
    const char* section;
    const char* key;
    const char* value;
    // The complete file after the save, so a change to any other byte fails the row too.
    std::string after;
};

std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.name; }

// Lines the writer has to carry along untouched: odd spacing, a line without an equals sign, a
// commented K, bytes that are not UTF-8, and both kinds of line end. The first line ends in CRLF,
// which decides the line ends of a section added later; the text has no [S], so adding one is what
// happens when it stands alone.
const std::string kForeign =
    "; written by hand\r\n"
    "\n"
    "[Other]\n"
    "  Mixed = \"quoted\"   \n"
    "no equals sign here\n"
    "#K=commented\n"
    "\tkey\t=\tvalue\t\n"
    "\x8E\x9E\x8C\x76=sjis bytes\n";

// A new key goes below the last key line of the first matching section, or below its header if it
// has none, so closing blanks and comments stay underneath. Added lines end as the first line of
// the file does, and with LF in a new file. A new section gets one blank line above it unless one
// is there. If the last line stops after its carriage return, the line feed is added first:
// "X=1\r" becomes "X=1\r\n", then come the blank line and [S].
const WriteCase kWriteCases[] = {
    {"NewFileGetsSectionAndKeyWithLf", std::nullopt, "S", "K", "v", "[S]\nK=v\n"},
    {"EmptyFileGetsSectionAndKey", "", "S", "K", "v", "[S]\nK=v\n"},
    {"UpdateInPlace", "[S]\nA=1\nK=old\nB=2\n", "S", "K", "new", "[S]\nA=1\nK=new\nB=2\n"},
    {"UpdateKeepsSpellingAndSpacing", "[s]\n  k =  old value\n", "S", "K", "new", "[s]\n  k =  new\n"},
    {"UpdateOfEmptyValue", "[S]\nK=\n", "S", "K", "v", "[S]\nK=v\n"},
    {"UpdateFirstOfDuplicateKeys", "[S]\nK=1\nK=2\n", "S", "K", "v", "[S]\nK=v\nK=2\n"},
    {"UpdateInFirstOfDuplicateSections", "[S]\nA=1\n[S]\nK=9\n", "S", "K", "v", "[S]\nA=1\nK=v\n[S]\nK=9\n"},
    {"AppendAfterLastKeyOfSection", "[S]\nA=1\nB=2\n[T]\nX=1\n", "S", "K", "v", "[S]\nA=1\nB=2\nK=v\n[T]\nX=1\n"},
    {"AppendAboveClosingBlankAndComment", "[S]\nA=1\n\n; next comes T\n[T]\nX=1\n", "S", "K", "v",
     "[S]\nA=1\nK=v\n\n; next comes T\n[T]\nX=1\n"},
    {"AppendToEmptySection", "[S]\n[T]\nX=1\n", "S", "K", "v", "[S]\nK=v\n[T]\nX=1\n"},
    {"AppendAfterLastLineWithoutLineEnd", "[S]\nA=1", "S", "K", "v", "[S]\nA=1\nK=v\n"},
    {"AppendAfterLastLineCutAfterItsCarriageReturn", "[S]\r\nA=1\r", "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n"},
    {"NewSectionAfterLastLineCutAfterItsCarriageReturn", "[T]\nX=1\r", "S", "K", "v", "[T]\nX=1\r\n\n[S]\nK=v\n"},
    {"NewSectionAfterBlankLine", "[T]\nX=1\n", "S", "K", "v", "[T]\nX=1\n\n[S]\nK=v\n"},
    {"NewSectionNoSecondBlankLine", "[T]\nX=1\n\n", "S", "K", "v", "[T]\nX=1\n\n[S]\nK=v\n"},
    {"NewSectionAfterLineWithoutLineEnd", "[T]\nX=1", "S", "K", "v", "[T]\nX=1\n\n[S]\nK=v\n"},
    {"CrlfKeptOnUpdate", "[S]\r\nK=1\r\nB=2\r\n", "S", "K", "v", "[S]\r\nK=v\r\nB=2\r\n"},
    {"CrlfUsedForAppendedKey", "[S]\r\nA=1\r\n", "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n"},
    {"CrlfUsedForNewSection", "[T]\r\nX=1", "S", "K", "v", "[T]\r\nX=1\r\n\r\n[S]\r\nK=v\r\n"},
    {"EachLineKeepsItsOwnEnd", "[T]\nX=1\r\n[S]\r\nK=1\n", "S", "K", "v", "[T]\nX=1\r\n[S]\r\nK=v\n"},
    {"ForeignLinesKeptByteForByte", kForeign + "[S]\nK=1\n", "S", "K", "v", kForeign + "[S]\nK=v\n"},
    {"ForeignLinesKeptWhenSectionAdded", kForeign, "S", "K", "v", kForeign + "\r\n[S]\r\nK=v\r\n"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[S]\nK=1\n", "S", "K", "2", "\xEF\xBB\xBF[S]\nK=2\n"},
    {"CommentedKeyNotTaken", "[S]\n;K=1\n", "S", "K", "v", "[S]\nK=v\n;K=1\n"},
    {"Utf8ValueStoredAsItIs", "[S]\n", "S", "K", "/home/ユーザー/時計.bmp", "[S]\nK=/home/ユーザー/時計.bmp\n"},
    {"BlankEdgedValueQuoted", "[S]\n", "S", "K", " a ", "[S]\nK=\" a \"\n"},
    {"QuotedValueQuotedAgain", "[S]\n", "S", "K", "'a'", "[S]\nK=\"'a'\"\n"},
    {"EmptyValue", "[S]\nK=1\n", "S", "K", "", "[S]\nK=\n"},
};

class WriteStringCase : public IniTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteStringCase, LeavesExpectedFile) {
    const WriteCase& c = GetParam();
    // Skipped for nullopt, so that the save itself has to create the file.
    if (c.before) PutFile(ini_, *c.before);
    TIniFile ini(ini_);
    ini.WriteString(c.section, c.key, c.value);
    ini.UpdateFile();
    // value_or turns a missing file into a readable mismatch; dereferencing an empty optional
    // would be undefined.
    EXPECT_EQ(FileBytes(ini_).value_or("<no file>"), c.after);
    // Reads from the disk, after the save. For rows such as " a ", where the writer adds quotes,
    // this shows that reading takes exactly those quotes off again.
    EXPECT_EQ(platform::ReadProfileString(ini_, c.section, c.key, "DEF"), c.value);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"velmorin.INI"}) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Rules, WriteStringCase, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs of writes that go back and forth between sections, lengthen and
// shorten values and add sections and keys: each lands where one write alone
// would put it, and each reads back at once and after the save.
TEST_F(IniTest, WritesInTurnToSeveralSectionsLandWhereEachAloneWould) {
    // The last line has no line end, so the writes that add [V] and the key Q have to complete or
    // follow a line that was once cut short.
    PutFile(ini_, "[T]\nX=1\n[S]\nA=1\n\n; end of S\n[U]\nY=1");
    TIniFile ini(ini_);
    // The order matters. T stands before S in the file, so a change in T moves S: "X=1" to "X="
    // pulls it back by one byte, and the new line "W=w" pushes it on by four. A position
    // remembered from an earlier write to S would then be wrong for the next one. A and B in S are
    // each written twice, with values of different length.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } writes[] = {
        {"S", "A", "a much longer value"}, {"T", "X", ""},  {"S", "B", "2"},   {"V", "Z", "new"},
        {"S", "A", "s"},                   {"U", "Y", "yy"}, {"T", "W", "w"},  {"V", "Z2", "n2"},
        {"S", "B", "22"},                  {"U", "Q", "q"},
    };
    for (const auto& w : writes) {
        ini.WriteString(w.section, w.key, w.value);
        // Asked of the same object before UpdateFile, so the value must already be found in the
        // pending text.
        EXPECT_EQ(ini.ReadString(w.section, w.key, "DEF"), w.value) << w.section << "/" << w.key;
    }
    ini.UpdateFile();
    EXPECT_EQ(*FileBytes(ini_),
              "[T]\nX=\nW=w\n[S]\nA=s\nB=22\n\n; end of S\n[U]\nY=yy\nQ=q\n\n[V]\nZ=new\nZ2=n2\n");
}

// Whatever a string holds (short of a line break), it reads back the same.
struct RoundTripCase {
    // A name for the test suffix, since the values themselves hold blanks, quotes and brackets
    // that a test name cannot have.
    const char* name;
    std::string value;
};

class StringRoundTrip : public IniTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(StringRoundTrip, ReadsBackWhatWasWritten) {
    {
        // The writing object lives in its own block, and a second one reads the file afterwards,
        // so the value has to come from the disk and not from memory.
        TIniFile ini(ini_);
        ini.WriteString("S", "K", GetParam().value);
        // Needed here, because destroying the object does not save what is pending.
        ini.UpdateFile();
    }
    TIniFile ini(ini_);
    EXPECT_EQ(ini.ReadString("S", "K", "DEF"), GetParam().value) << "file: " << *FileBytes(ini_);
}

// Values that the reading rules would alter if they were stored bare. For example, "a" with its
// double quotes would lose them on reading, so the file needs one more pair around it. "; not a
// comment" and "[x]" are harmless behind "K=", since only the start of a line makes a comment or a
// section. 2047 bytes is the longest value that can pass, because reading cuts there.
INSTANTIATE_TEST_SUITE_P(Values, StringRoundTrip,
                         ::testing::Values(RoundTripCase{"Empty", ""},
                                           RoundTripCase{"OneLetter", "a"},
                                           RoundTripCase{"LeadingSpace", " a"},
                                           RoundTripCase{"TrailingSpace", "a "},
                                           RoundTripCase{"OnlyATab", "\t"},
                                           RoundTripCase{"DoubleQuoted", "\"a\""},
                                           RoundTripCase{"SingleQuoted", "'a'"},
                                           RoundTripCase{"LoneDoubleQuote", "\""},
                                           RoundTripCase{"LoneSingleQuote", "'"},
                                           RoundTripCase{"OpeningDoubleQuoteOnly", "\"a"},
                                           RoundTripCase{"ClosingDoubleQuoteOnly", "a\""},
                                           RoundTripCase{"MismatchedQuotes", "\"a'"},
                                           RoundTripCase{"EmptyDoubleQuotes", "\"\""},
                                           RoundTripCase{"EqualsSigns", "=x="},
                                           RoundTripCase{"SemicolonFirst", "; not a comment"},
                                           RoundTripCase{"SectionBrackets", "[x]"},
                                           RoundTripCase{"InnerTab", "a\tb"},
                                           RoundTripCase{"NonAsciiWithSpaces", "時計 の 絵.bmp"},
                                           RoundTripCase{"LongestValueThatIsKept", std::string(2047, 'z')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniTest, IntegersAndBoolsWrittenInTheirForms) {
    TIniFile ini(ini_);
    ini.WriteInteger("S", "Neg", -15);
    // INT_MIN has no positive counterpart in int, so code that formats the sign and then negates
    // the number would overflow here.
    ini.WriteInteger("S", "Min", INT_MIN);
    ini.WriteBool("S", "T", true);
    ini.WriteBool("S", "F", false);
    ini.UpdateFile();
    // Keys appear in the order they were written, under one header, and bools are stored as 1 and
    // 0, which the number rules of ReadBool read back.
    EXPECT_EQ(*FileBytes(ini_), "[S]\nNeg=-15\nMin=-2147483648\nT=1\nF=0\n");
    TIniFile again(ini_);
    EXPECT_EQ(again.ReadInteger("S", "Min", 0), INT_MIN);
}

TEST_F(IniTest, ManyWritesCostOneReplacement) {
    PutFile(ini_, "[S]\n");
    int saves = 0;
    // Adds the result of the comparison, 0 or 1, so only the step just before the rename counts.
    // Counting each hook call would give more than one for a single save, since TempCreated is
    // reported too.
    platform::SetSaveHook([&](SaveStep step, const std::string&) { saves += step == SaveStep::BeforeRename; });
    TIniFile ini(ini_);
    for (int i = 0; i < 100; ++i) ini.WriteInteger("S", "K" + std::to_string(i), i);
    EXPECT_EQ(saves, 0) << "a write reached the disk before UpdateFile";
    ini.UpdateFile();
    EXPECT_EQ(saves, 1);
}

// No file exists at this point, so the 5 can come only from the object's own unsaved text.
TEST_F(IniTest, ReadsSeePendingWrites) {
    TIniFile ini(ini_);
    ini.WriteInteger("S", "K", 5);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 5);
}

TEST_F(IniTest, UnchangedFileIsNotReplaced) {
    PutFile(ini_, "[S]\nK=1\n");
    struct stat before {};
    ASSERT_EQ(stat(ini_.c_str(), &before), 0);
    TIniFile ini(ini_);
    // Writes the value that is already there, so the text stays the same and UpdateFile has no
    // reason to save.
    ini.WriteInteger("S", "K", 1);
    ini.UpdateFile();
    struct stat after {};
    ASSERT_EQ(stat(ini_.c_str(), &after), 0);
    // A save puts a new file in place by renaming it, and that file has another inode number,
    // because the old one still exists while the new one is made. Equal numbers therefore prove
    // that no replacement took place.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(IniTest, CreatingDoesNotTouchTheFileAndDestroyingWritesNothing) {
    PutFile(ini_, "[S]\nK=1\n");
    {
        TIniFile ini(dir_ + "/no/such/folder/x.INI");  // no check, no error at creation
        // Changed but not saved: the block ends without UpdateFile, and the file must still say
        // K=1 afterwards.
        TIniFile pending(ini_);
        pending.WriteInteger("S", "K", 2);
    }
    EXPECT_EQ(*FileBytes(ini_), "[S]\nK=1\n");
    {
        TIniFile ini(ini_);
        ini.UpdateFile();  // nothing written: nothing to write
    }
    TIniFile fresh(dir_ + "/fresh.INI");
    // An object without writes must not leave an empty file behind, even though the folder would
    // allow one.
    fresh.UpdateFile();
    EXPECT_FALSE(fs::exists(dir_ + "/fresh.INI"));
}

TEST_F(IniTest, ReplacedFileKeepsItsPermissions) {
    PutFile(ini_, "[S]\nK=1\n");
    // The replacement is a new file and would start with a mode of its own, so the save has to
    // carry over the mode of the old one.
    ASSERT_EQ(chmod(ini_.c_str(), 0640), 0);
    platform::WriteProfileString(ini_, "S", "K", "2");
    struct stat st {};
    ASSERT_EQ(stat(ini_.c_str(), &st), 0);
    // The mask 07777 drops the file type bits that st_mode also holds, leaving only the
    // permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniTest, NewFileGetsUmaskPermissions) {
    // The umask belongs to the whole process, so it is put back right after the write. With 027
    // the result is 0666 less 0027, which is 0640: the group loses write, others lose everything.
    mode_t old = umask(027);
    platform::WriteProfileString(ini_, "S", "K", "1");
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(ini_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a new file is made like any other: 0666 less the umask";
}

// The copy is a file of the caller's, whatever the seed's mode, and appears
// whole or not at all; it never takes the place of a file already there.
TEST_F(IniTest, CopyOfASeedIsANewFileAndNeverReplacesOne) {
    const std::string seed = dir_ + "/seed.INI";
    // The comment line shows that the copy takes over the bytes as they are and is not rebuilt
    // from sections and keys.
    PutFile(seed, "; site\n[S]\nK=1\n");
    ASSERT_EQ(chmod(seed.c_str(), 0444), 0);
    mode_t old = umask(027);
    const bool made = platform::CreateProfileFileFrom(seed, ini_);
    // Restored before ASSERT_TRUE, since a failing assertion leaves the test at once and later
    // tests would then run with the changed umask.
    umask(old);
    ASSERT_TRUE(made);
    EXPECT_EQ(*FileBytes(ini_), "; site\n[S]\nK=1\n");
    struct stat st {};
    ASSERT_EQ(stat(ini_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "0666 less the umask, not the seed's 0444";

    PutFile(dir_ + "/other.INI", "[S]\nK=2\n");
    EXPECT_FALSE(platform::CreateProfileFileFrom(dir_ + "/other.INI", ini_)) << "a file is there already";
    EXPECT_EQ(*FileBytes(ini_), "; site\n[S]\nK=1\n");
    fs::create_directory(dir_ + "/folder");
    // A seed that cannot be read gives false and no exception, and copy.INI must not appear. The
    // comparison of the folder's entries at the end would show it.
    for (std::string unreadable : {dir_ + "/missing.INI", dir_ + "/folder"})
        EXPECT_FALSE(platform::CreateProfileFileFrom(unreadable, dir_ + "/copy.INI")) << unreadable;
    EXPECT_FALSE(platform::CreateProfileFileFrom(seed, dir_ + "/missing/copy.INI"));
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"seed.INI", "velmorin.INI", "other.INI", "folder"}))
        << "nothing else made, no temporary file left";
}

TEST_F(IniTest, SymbolicLinkKeptAndItsTargetWritten) {
    fs::create_directory(dir_ + "/real");
    PutFile(dir_ + "/real/v.INI", "[S]\nK=1\n");
    // A relative target is resolved from the folder of the link, not from the working directory,
    // so the writer has to do the same to find real/v.INI.
    fs::create_symlink("real/v.INI", ini_);
    platform::WriteProfileString(ini_, "S", "K", "2");
    // Renaming the new file onto the link's own path would replace the link with an ordinary file
    // and leave the target at K=1. The rename has to happen at the target.
    EXPECT_TRUE(fs::is_symlink(ini_));
    EXPECT_EQ(*FileBytes(dir_ + "/real/v.INI"), "[S]\nK=2\n");
}

// Links and files of other users, as root makes them: a link is followed
// only when it is the user's (or root's) and stands in a folder no one else
// can write, and another user's file is neither read nor written. Whatever
// is refused, its target keeps its bytes.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// One way to reach, or to be, a settings file that has to be refused. Each row builds its own
// scene through make, and the test then runs the same checks on all of them.
struct LinkCase {
    const char* name;
    const char* at;  // the settings path, in the test's folder
    // Makes what stands at `path` in `dir`, pointing at or being `target`.
    std::function<void(const std::string& dir, const std::string& path, const std::string& target)> make;
    platform::Refusal refusal;
};

std::ostream& operator<<(std::ostream& os, const LinkCase& c) { return os << c.name; }

// lchown changes the link itself, where chown would go on to the target; a group of -1 leaves the
// group as it is. Giving files to other owners takes root rights, so without them the assertion in
// this helper fails.
void Link(const std::string& to, const std::string& at, uid_t owner = 0) {
    fs::create_symlink(to, at);
    ASSERT_EQ(lchown(at.c_str(), owner, static_cast<gid_t>(-1)), 0) << at;
}

// create_directory applies the umask, which would usually take write permission away from group
// and others. The mode is therefore set in a step of its own, so that 0777 really means 0777.
void Folder(const std::string& path, mode_t mode, uid_t owner = 0, gid_t group = 0) {
    fs::create_directory(path);
    ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// The link rows differ in who owns the link, who can write in its folder, and where on the way to
// the file the link stands. The reason is part of each row, so a link refused on the wrong grounds
// fails too.
const LinkCase kLinkCases[] = {
    {"LinkOfAnotherUser", "v.INI",
     [](const std::string&, const std::string& path, const std::string& target) { Link(target, path, kOtherUser); },
     platform::Refusal::ForeignLink},
    {"OwnLinkInAWorldWritableFolder", "open/v.INI",
     [](const std::string& dir, const std::string&, const std::string& target) {
         Folder(dir + "/open", 0777);
         Link(target, dir + "/open/v.INI");
     },
     platform::Refusal::LinkInSharedFolder},
    {"OwnLinkInAStickyFolder", "open/v.INI",
     [](const std::string& dir, const std::string&, const std::string& target) {
         // The sticky bit keeps users from deleting or renaming the files of others, but anyone
         // can still add entries, so the folder counts as shared all the same.
         Folder(dir + "/open", 01777);
         Link(target, dir + "/open/v.INI");
     },
     platform::Refusal::LinkInSharedFolder},
    {"LinkInAFolderOfAnotherUser", "open/v.INI",
     [](const std::string& dir, const std::string&, const std::string& target) {
         // With 0755 only the owner can write, but the owner is the other user, so the mode alone
         // does not settle the question.
         Folder(dir + "/open", 0755, kOtherUser);
         Link(target, dir + "/open/v.INI");
     },
     platform::Refusal::LinkInSharedFolder},
    {"LinkInAFolderWritableByAGroup", "open/v.INI",
     [](const std::string& dir, const std::string&, const std::string& target) {
         Folder(dir + "/open", 0775, 0, kOtherGroup);
         Link(target, dir + "/open/v.INI");
     },
     platform::Refusal::LinkInSharedFolder},
    {"FolderOnTheWayIsALinkOfAnotherUser", "via/v.INI",
     [](const std::string& dir, const std::string&, const std::string& target) {
         // Here the folder name "via" is the link and v.INI behind it is an ordinary file. Looking
         // only at the last part of the path would miss it.
         Link(fs::path(target).parent_path().string(), dir + "/via", kOtherUser);
     },
     platform::Refusal::ForeignLink},
    {"OwnLinkToALinkOfAnotherUser", "v.INI",
     [](const std::string& dir, const std::string& path, const std::string& target) {
         // The first link passes the rule and leads to one that does not, so the check has to be
         // made again at each link of the chain.
         Link(target, dir + "/theirs", kOtherUser);
         Link(dir + "/theirs", path);
     },
     platform::Refusal::ForeignLink},
    {"LinksInALoop", "v.INI",
     [](const std::string& dir, const std::string& path, const std::string&) {
         // The path leads to b and b leads back to the path, so following must end at a limit on
         // the number of links.
         Link(dir + "/b", path);
         Link(path, dir + "/b");
     },
     platform::Refusal::TooManyLinks},
    {"AnotherUsersFileItself", "v.INI",
     [](const std::string&, const std::string& path, const std::string& target) {
         // No link this time. The mode 0666 lets everyone read and write the copy, so the refusal
         // can come only from its owner.
         fs::copy_file(target, path);
         ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherGroup), 0);
         ASSERT_EQ(chmod(path.c_str(), 0666), 0);
     },
     platform::Refusal::ForeignFile},
};

class LinkRule : public IniTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkRule, IsRefusedForReadingAndWritingAndItsTargetKept) {
    const std::string target = dir_ + "/real/v.INI";
    fs::create_directory(dir_ + "/real");
    // The target must exist before make runs, because one row copies it and another links to its
    // folder.
    PutFile(target, kTargetText);
    const std::string path = dir_ + "/" + GetParam().at;
    GetParam().make(dir_, path, target);

    EXPECT_EQ(ProfileFile::Load(path).Problem(), GetParam().refusal);
    // A reader gets the default and no exception; the reason for the refusal shows only through
    // Problem().
    EXPECT_EQ(platform::ReadProfileString(path, "S", "K", "DEF"), "DEF") << "read through the refused way";
    try {
        platform::WriteProfileString(path, "S", "K", "written");
        // ADD_FAILURE records the error and goes on, where FAIL would leave the test before the
        // target's bytes are compared.
        ADD_FAILURE() << "wrote through " << path;
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), WriteError(path).c_str());
    }
    EXPECT_EQ(*FileBytes(target), kTargetText);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkRule, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniTest, OwnLinksInOwnFoldersAreFollowedAsADotfileManagerMakesThem) {
    fs::create_directory(dir_ + "/dotfiles");
    PutFile(dir_ + "/dotfiles/v.INI", kTargetText);
    fs::create_directory(dir_ + "/config");
    fs::create_symlink(dir_ + "/dotfiles", dir_ + "/config/linked");  // a folder on the way, then the file
    // The assignment inside the call points ini_ at the link from here on. The way to the file is
    // config/v.INI, then linked/v.INI seen from config, then dotfiles/v.INI, so two links are
    // passed.
    fs::create_symlink("linked/v.INI", ini_ = dir_ + "/config/v.INI");
    EXPECT_EQ(platform::ReadProfileString(ini_, "S", "K", "DEF"), "target");
    platform::WriteProfileString(ini_, "S", "K", "written");
    EXPECT_TRUE(fs::is_symlink(ini_));
    EXPECT_EQ(platform::ReadProfileString(dir_ + "/dotfiles/v.INI", "S", "K", ""), "written");
    // Looks in the target's folder, since that is where a replacement of the target takes place.
    EXPECT_EQ(Entries(dir_ + "/dotfiles"), std::set<std::string>{"v.INI"}) << "no temporary file left";
}

// ---------------------------------------------------------------- faults

const std::string kOld = "; the old file\n[S]\nK=old\n[Other]\nX=1\n";

// The sequence at exit: one key after another, stopping at the first error.
void WriteTwoKeysAndUpdate(TIniFile& ini) {
    // K exists in kOld and L does not, so the sequence covers both an update and an added key.
    // Callers don't know which of the three calls throws; a refusal may come at the first write or
    // only at the save.
    ini.WriteString("S", "K", "new");
    ini.WriteString("S", "L", "new");
    ini.UpdateFile();
}

TEST_F(IniTest, ReadOnlyFileRefusedEvenForRootAndKeptWhole) {
    PutFile(ini_, kOld);
    // The kernel lets root write a file whatever its mode, so for root the refusal has to come
    // from a look at the permission bits.
    ASSERT_EQ(chmod(ini_.c_str(), 0444), 0);
    TIniFile ini(ini_);
    try {
        // Refused at the write itself; the test never reaches UpdateFile.
        ini.WriteString("S", "K", "new");
        FAIL() << "a read-only file was accepted for writing";
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), WriteError(ini_).c_str());
    }
    // ProfileFile takes the change in memory without complaint and refuses only in Save. This
    // checks the second barrier by itself, without the earlier one in TIniFile.
    ProfileFile direct = ProfileFile::Load(ini_);
    direct.SetString("S", "K", "new");
    EXPECT_THROW(direct.Save(), EIniFileException) << "a save must not replace it either";
    EXPECT_EQ(*FileBytes(ini_), kOld);
    struct stat st {};
    ASSERT_EQ(stat(ini_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(IniTest, FolderWithoutWritePermissionRefusedEvenForRoot) {
    PutFile(ini_, kOld);
    // The file stays writable and only its folder is closed. A save needs the folder, because it
    // makes a temporary file there and renames it. Listing the folder still works with 0555.
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    TIniFile ini(ini_);
    try {
        WriteTwoKeysAndUpdate(ini);
        FAIL() << "wrote into a folder without write permission";
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), WriteError(ini_).c_str());
    }
    EXPECT_EQ(*FileBytes(ini_), kOld);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"velmorin.INI"});
}

// /proc refuses new files to root as well: the system's own refusal.
TEST_F(IniTest, FolderTheSystemWillNotWriteRefused) {
    const std::string path = "/proc/self/velmorin.INI";
    TIniFile ini(path);
    // Reading from such a path is no error and gives the default; only the attempt to write is
    // reported.
    EXPECT_EQ(ini.ReadInteger("S", "K", 3), 3);
    try {
        WriteTwoKeysAndUpdate(ini);
        FAIL() << "wrote under /proc";
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), WriteError(path).c_str());
    }
}

TEST_F(IniTest, MissingParentFolderRefusedAndNothingCreated) {
    PutFile(dir_ + "/plain", "x");
    // Once the parent is missing, and once an ordinary file stands in its place. Neither may be
    // created or replaced to make room for the INI file.
    for (std::string path : {dir_ + "/missing/velmorin.INI", dir_ + "/plain/velmorin.INI"}) {
        TIniFile ini(path);
        try {
            WriteTwoKeysAndUpdate(ini);
            ADD_FAILURE() << "wrote to " << path;
        } catch (const EIniFileException& e) {
            EXPECT_STREQ(e.what(), WriteError(path).c_str());
        }
    }
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"plain"});
    EXPECT_EQ(*FileBytes(dir_ + "/plain"), "x");
}

// Replacing what could not be read would throw its contents away.
TEST_F(IniTest, PathThatIsNotAReadableFileNeverReplaced) {
    fs::create_directory(ini_);
    PutFile(ini_ + "/inside", "kept");
    PutFile(dir_ + "/big.INI", "[S]\nK=v\n");
    // One byte above the limit, so the file reads as if it were not there. A writer that took this
    // for a missing file would put a short new one in its place.
    fs::resize_file(dir_ + "/big.INI", platform::kMaxProfileFile + 1);
    for (std::string path : {ini_, dir_ + "/big.INI"}) {
        TIniFile ini(path);
        EXPECT_THROW(WriteTwoKeysAndUpdate(ini), EIniFileException) << path;
    }
    EXPECT_EQ(*FileBytes(ini_ + "/inside"), "kept");
    // The size is enough to show that the file was not replaced, and it spares reading the whole
    // of it.
    EXPECT_EQ(fs::file_size(dir_ + "/big.INI"), platform::kMaxProfileFile + 1);
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"velmorin.INI", "big.INI"}));
}

TEST_F(IniTest, ValueWithLineBreakRefusedAndFileKept) {
    PutFile(ini_, kOld);
    // The length 3 is needed for the last value: built from the literal alone, the string would
    // end at the NUL and hold just "a".
    for (std::string value : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)}) {
        TIniFile ini(ini_);
        try {
            ini.WriteString("S", "K", value);
            ADD_FAILURE() << "a value with a line break or NUL was taken";
        } catch (const EIniFileException& e) {
            EXPECT_STREQ(e.what(), WriteError(ini_).c_str());
        }
        // After a refused write nothing is pending, so this call must neither throw nor change the
        // file.
        ini.UpdateFile();
    }
    EXPECT_EQ(*FileBytes(ini_), kOld);
}

TEST_F(IniTest, UnusableNamesAreProgrammingErrors) {
    TIniFile ini(ini_);
    // Names that would not be found again after reading: "]" would end the section name early, "="
    // would end the key, blanks at the edges are trimmed, and a key starting with "[" or ";" turns
    // its line into a section or a comment. These give std::invalid_argument, apart from the error
    // for a file that cannot be written.
    const std::pair<const char*, const char*> names[] = {{"", "K"},   {"S", ""},   {"a]b", "K"},
                                                         {"S", "a=b"}, {" S", "K"}, {"S", "K "},
                                                         {"S", "[K"},  {"S", ";K"}, {"S\n", "K"}};
    for (auto [section, key] : names) {
        EXPECT_THROW(ini.WriteString(section, key, "v"), std::invalid_argument) << section << "/" << key;
    }
}

// A failure at any step of a save removes the temporary file and leaves the
// old file as it was.
class InterruptedSave : public IniTest, public ::testing::WithParamInterface<SaveStep> {};

TEST_P(InterruptedSave, OldFileSurvivesWholeAndNoTemporaryFileLeft) {
    PutFile(ini_, kOld);
    // A mode narrower than the usual one for new files, so that the check on the temporary file
    // further down means something.
    ASSERT_EQ(chmod(ini_.c_str(), 0600), 0);
    std::string seenTemp;
    platform::SetSaveHook([&](SaveStep step, const std::string& temp) {
        // Lets the other step pass, so the save breaks off exactly at the step under test.
        if (step != GetParam()) return;
        seenTemp = temp;
        EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir_)) << "the temporary file must lie beside the old one";
        EXPECT_EQ(*FileBytes(ini_), kOld);
        // Text and mode are checked only at this step; right after its creation the temporary file
        // need not have either yet.
        if (step == SaveStep::BeforeRename) {
            EXPECT_EQ(*FileBytes(temp), "; the old file\n[S]\nK=new\nL=new\n[Other]\nX=1\n")
                << "the whole new text must be in place before the rename";
            struct stat st {};
            EXPECT_EQ(stat(temp.c_str(), &st), 0);
            // The mode must be right before the rename, or the file would stand at its final path
            // with other permissions for a moment.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        // Some other exception type on purpose: it has to arrive at the caller as
        // EIniFileException with the usual text.
        throw std::runtime_error("power lost");
    });
    TIniFile ini(ini_);
    try {
        WriteTwoKeysAndUpdate(ini);
        FAIL() << "the save did not report the interruption";
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), WriteError(ini_).c_str());
    }
    // A write refused before any temporary file was made would throw the same exception and leave
    // the same folder, so the test also has to prove that the hook ran.
    EXPECT_FALSE(seenTemp.empty()) << "the hook was never reached";
    EXPECT_EQ(*FileBytes(ini_), kOld);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"velmorin.INI"});
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedSave, ::testing::Values(SaveStep::TempCreated, SaveStep::BeforeRename),
                         [](const auto& info) {
                             // The suite has just these two steps, so one comparison gives each
                             // its own name; a further step would need a further name here.
                             return info.param == SaveStep::TempCreated ? "AfterTempCreated" : "BeforeRename";
                         });

// A real crash cannot clean up: the process dies just before the rename.
TEST_F(IniTest, CrashBeforeRenameLeavesOldFileWhole) {
    PutFile(ini_, kOld);
    // The statement runs in a child process, so the hook is set only there, while its changes to
    // the disk are visible here afterwards.
    EXPECT_EXIT(
        {
            platform::SetSaveHook([](SaveStep step, const std::string&) {
                // _exit ends the process without unwinding the stack, so no destructor or handler
                // can tidy up. The code 3 proves that this step was reached. A temporary file may
                // stay behind, which is why the folder's entries are not compared here.
                if (step == SaveStep::BeforeRename) _exit(3);
            });
            TIniFile ini(ini_);
            WriteTwoKeysAndUpdate(ini);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(*FileBytes(ini_), kOld);
    TIniFile after(ini_);
    EXPECT_EQ(after.ReadString("S", "K", ""), "old");
}

TEST_F(IniTest, AfterAFailedSaveTheNextOneSucceeds) {
    PutFile(ini_, kOld);
    // Throws at whichever step comes first, so the save fails at its beginning.
    platform::SetSaveHook([](SaveStep, const std::string&) { throw std::runtime_error("disk full"); });
    TIniFile ini(ini_);
    ini.WriteString("S", "K", "new");
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    platform::SetSaveHook(nullptr);
    // No second WriteString: the failed save must have kept the change pending, or this call would
    // have nothing to write and the file would still say "old".
    ini.UpdateFile();
    EXPECT_EQ(platform::ReadProfileString(ini_, "S", "K", ""), "new");
}

}  // namespace

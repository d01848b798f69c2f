#include "profile.h"

#include "durable_file.h"
#include "fnv1a.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

SaveHook& Hook() {
    static SaveHook hook;
    return hook;
}

void RunHook(SaveStep step, const std::string& tempPath) {
    if (Hook()) Hook()(step, tempPath);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Cuts to the buffer size of the profile calls. Backing off at most three
// continuation bytes keeps a UTF-8 character whole; text in another encoding
// is cut near the limit all the same.
std::string CutValue(std::string_view v) {
    if (v.size() <= kMaxProfileValue) return std::string(v);
    std::size_t n = kMaxProfileValue;
    for (int i = 0; i < 3 && n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80; ++i) --n;
    return std::string(v.substr(0, n));
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Room kept after the text for the lines a save adds (every key of the clock,
// at their usual lengths), so that adding them seldom moves the text.
constexpr std::size_t kRoomForNewLines = 4096;

struct Parsed {
    enum Kind { Other, Section, Key } kind = Other;
    std::string_view name;
    std::string_view value;  // raw text after "=" for a key
};

Parsed Classify(std::string_view text, bool firstLine) {
    if (firstLine && text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    if (text.empty() || text.front() == ';' || text.front() == '#') return {};
    if (text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) return {};
        return {Parsed::Section, Trim(text.substr(1, close - 1)), {}};
    }
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return {};
    return {Parsed::Key, Trim(text.substr(0, eq)), text.substr(eq + 1)};
}

void CheckName(std::string_view name, std::string_view forbidden, const char* what) {
    if (name.empty() || Trim(name).size() != name.size() || !FitsInProfileLine(name) ||
        name.find_first_of(forbidden) != std::string_view::npos) {
        throw std::invalid_argument(std::string("profile: unusable ") + what + " name");
    }
}

// A value that the reader would change (trim, unquote) is stored quoted.
std::string StoredForm(std::string_view value) {
    bool blankEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    bool quoted = Unquote(value).size() != value.size();
    if (blankEnd || quoted) return '"' + std::string(value) + '"';
    return std::string(value);
}

// Root passes every access() test, so a file or folder whose owner took away
// all its write bits is refused by its mode as well: that protection is the
// user's, and the clock has no business overriding it.
bool MayWrite(int folder, const char* name, const struct stat& st, int how) {
    return (st.st_mode & 0222) != 0 && faccessat(folder, name, how, 0) == 0;
}

// Another user's file that the README's group rule lets the saver write.
bool SharedThroughOwnGroup(const struct stat& file, const struct stat& folder) {
    return (file.st_mode & S_IWGRP) && InOwnGroups(file.st_gid) && (folder.st_mode & S_IWGRP) &&
           !(folder.st_mode & S_IWOTH) && InOwnGroups(folder.st_gid);
}

bool IsForeign(const struct stat& file, const struct stat& folder) {
    return file.st_uid != geteuid() && !SharedThroughOwnGroup(file, folder);
}

}  // namespace

bool FitsInProfileLine(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

static_assert(std::string_view(kCannotWriteText).starts_with("%1"), "the path leads the message");

EIniFileException::EIniFileException(const std::string& path)
    : std::runtime_error(std::string(kCannotWriteText).replace(0, 2, path)), path_(path) {}

void SetSaveHook(SaveHook hook) { Hook() = std::move(hook); }

bool ProfileFile::ReadFrom(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem_ = Refusal::NotRegular;
        problemStat_ = st;
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxProfileFile) {
        problem_ = Refusal::TooLarge;
        return false;
    }
    // Room for the file and the few lines a save adds, so that neither
    // doubles the buffer while the old one is still held.
    text_.reserve(static_cast<std::size_t>(st.st_size) + kRoomForNewLines);
    // Read to the end rather than to st_size: the file may be growing.
    char buffer[16384];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem_ = Refusal::Unreadable;
            return false;
        }
        if (n == 0) return true;
        if (text_.size() + static_cast<std::size_t>(n) > kMaxProfileFile) {
            problem_ = Refusal::TooLarge;
            return false;
        }
        text_.append(buffer, static_cast<std::size_t>(n));
    }
}

ProfileFile ProfileFile::Load(std::string path, ProfileOrigin origin) {
    ProfileFile file(std::move(path));
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    UniqueFd fd;
    if (origin == ProfileOrigin::Seed) {
        fd.Reset(open(file.path_.c_str(), kFlags));
        if (!fd) {
            file.existed_ = errno != ENOENT && errno != ENOTDIR;
            if (file.existed_) file.problem_ = Refusal::Unreadable;
            return file;
        }
    } else {
        ReachedFile reached;
        file.problem_ = ReachedFile::Reach(file.path_, reached);
        file.problemStat_ = reached.Stat();
        file.existed_ = file.problem_ != Refusal::NoFolder && (file.problem_ != Refusal::None || reached.Exists());
        if (file.problem_ != Refusal::None || !reached.Exists()) return file;
        const struct stat& st = reached.Stat();
        if (!S_ISREG(st.st_mode)) {
            file.problem_ = Refusal::NotRegular;
            return file;
        }
        if (IsForeign(st, reached.FolderStat())) {
            file.problem_ = Refusal::ForeignFile;
            return file;
        }
        fd.Reset(openat(reached.Folder(), reached.Name().c_str(), kFlags | O_NOFOLLOW));
        struct stat opened {};
        if (fd && (fstat(fd.Get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) {
            fd.Reset();
            errno = ESTALE;
        }
        if (!fd) {
            file.problem_ = errno == ELOOP ? Refusal::ForeignLink : Refusal::Unreadable;
            return file;
        }
    }
    file.existed_ = true;
    if (!file.ReadFrom(fd.Get())) std::string().swap(file.text_);
    return file;
}

ProfileFile::LineAt ProfileFile::LineFrom(std::size_t begin) const {
    const char* data = text_.data();
    const void* lf = std::memchr(data + begin, '\n', text_.size() - begin);
    // A last line cut after its CR reads as it will once a save adds the LF.
    if (!lf) {
        const std::size_t size = text_.size();
        return {begin, size > begin && data[size - 1] == '\r' ? size - 1 : size, size};
    }
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
    const std::size_t end = at > begin && data[at - 1] == '\r' ? at - 1 : at;
    return {begin, end, at + 1};
}

namespace {

Parsed ClassifyLine(std::string_view text, std::size_t begin, std::size_t end) {
    return Classify(text.substr(begin, end - begin), begin == 0);
}

}  // namespace

bool ProfileFile::FindSection(std::string_view section, SectionSpan& span) const {
    if (!lastSection_.name.empty() && SameName(lastSection_.name, section)) {
        span = lastSection_.span;
        return lastSection_.found;
    }
    lastSection_ = {std::string(section), false, {}};
    for (std::size_t at = 0; at < text_.size();) {
        const LineAt line = LineFrom(at);
        at = line.next;
        Parsed p = ClassifyLine(text_, line.begin, line.textEnd);
        if (p.kind != Parsed::Section || !SameName(p.name, section)) continue;
        std::size_t end = line.next;
        while (end < text_.size()) {
            const LineAt inside = LineFrom(end);
            if (ClassifyLine(text_, inside.begin, inside.textEnd).kind == Parsed::Section) break;
            end = inside.next;
        }
        span = {line.begin, line.next, end};
        lastSection_.found = true;
        lastSection_.span = span;
        return true;
    }
    return false;
}

bool ProfileFile::FindKey(const SectionSpan& span, std::string_view key, LineAt& found) const {
    for (std::size_t at = span.body; at < span.end;) {
        const LineAt line = LineFrom(at);
        at = line.next;
        Parsed p = ClassifyLine(text_, line.begin, line.textEnd);
        if (p.kind == Parsed::Key && SameName(p.name, key)) {
            found = line;
            return true;
        }
    }
    return false;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view def) const {
    SectionSpan span{};
    LineAt line{};
    if (FindSection(section, span) && FindKey(span, key, line)) {
        return CutValue(Unquote(Trim(ClassifyLine(text_, line.begin, line.textEnd).value)));
    }
    return CutValue(def);
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
    SectionSpan span{};
    LineAt line{};
    return FindSection(section, span) && FindKey(span, key, line);
}

std::string_view ProfileFile::NewLineEnd() const {
    const std::size_t lf = text_.find('\n');
    if (lf == std::string::npos) return "\n";
    return lf > 0 && text_[lf - 1] == '\r' ? "\r\n" : "\n";
}

std::size_t ProfileFile::InsertLine(std::size_t at, std::string_view line) {
    const std::string_view end = NewLineEnd();
    std::string inserted;
    // Only the last line can lack a line end; what follows it needs one. A
    // last line cut after its CR (which it is read without) needs only the LF.
    if (at > 0 && text_[at - 1] == '\r' && at == text_.size()) {
        inserted += '\n';
    } else if (at > 0 && text_[at - 1] != '\n') {
        inserted += end;
    }
    const std::size_t begin = at + inserted.size();
    inserted += line;
    inserted += end;
    text_.insert(at, inserted);
    changed_ = true;
    // Sections other than the one being written to are looked for afresh.
    if (lastSection_.found && at <= lastSection_.span.end) lastSection_.span.end += inserted.size();
    if (lastSection_.found && at < lastSection_.span.header) lastSection_ = {};
    return begin;
}

void ProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    CheckName(section, "]", "section");
    CheckName(key, "=", "key");
    if (key.front() == '[' || key.front() == ';' || key.front() == '#') {
        throw std::invalid_argument("profile: unusable key name");
    }
    if (!FitsInProfileLine(value)) throw EIniFileException(path_);

    const std::string stored = StoredForm(value);
    const std::string keyLine = std::string(key) + '=' + stored;
    SectionSpan span{};
    if (!FindSection(section, span)) {
        if (!text_.empty()) {
            const std::size_t lastLf = text_.size() > 1 ? text_.rfind('\n', text_.size() - 2) : std::string::npos;
            const LineAt last = LineFrom(lastLf == std::string::npos ? 0 : lastLf + 1);
            if (!Trim(std::string_view(text_).substr(last.begin, last.textEnd - last.begin)).empty())
                InsertLine(text_.size(), "");
        }
        lastSection_ = {};
        const std::size_t header = InsertLine(text_.size(), '[' + std::string(section) + ']');
        const std::size_t body = text_.size();
        InsertLine(text_.size(), keyLine);
        lastSection_ = {std::string(section), true, {header, body, text_.size()}};
        return;
    }
    LineAt line{};
    if (FindKey(span, key, line)) {
        std::size_t valueAt = text_.find('=', line.begin) + 1;
        while (valueAt < line.textEnd && IsBlank(text_[valueAt])) ++valueAt;
        if (std::string_view(text_).substr(valueAt, line.textEnd - valueAt) == stored) return;
        text_.replace(valueAt, line.textEnd - valueAt, stored);
        changed_ = true;
        lastSection_.span.end = lastSection_.span.end + stored.size() - (line.textEnd - valueAt);
        return;
    }
    std::size_t after = span.body;
    for (std::size_t at = span.body; at < span.end;) {
        const LineAt inside = LineFrom(at);
        at = inside.next;
        if (ClassifyLine(text_, inside.begin, inside.textEnd).kind == Parsed::Key) after = inside.next;
    }
    InsertLine(after, keyLine);
}

namespace {

// Where a save goes: the file's folder, open, and the entry as it was checked.
struct Target {
    ReachedFile at;
    std::string shownPath;  // for the save hook
};

Target ResolveTarget(const std::string& path, bool unusable) {
    if (unusable) throw EIniFileException(path);
    Target t;
    if (ReachedFile::Reach(path, t.at) != Refusal::None) throw EIniFileException(path);
    const struct stat& folder = t.at.FolderStat();
    if (t.at.Exists()) {
        const struct stat& st = t.at.Stat();
        if (!S_ISREG(st.st_mode) || IsForeign(st, folder) ||
            !MayWrite(t.at.Folder(), t.at.Name().c_str(), st, W_OK))
            throw EIniFileException(path);
    }
    if (!MayWrite(t.at.Folder(), ".", folder, W_OK | X_OK)) throw EIniFileException(path);
    t.shownPath = t.at.Path();
    return t;
}

}  // namespace

void ProfileFile::CheckWritable() const { (void)ResolveTarget(path_, Unusable()); }

namespace {

bool IsOutOfRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Writes `text` over the file itself, keeping its inode, owner, group and
// mode. The room is claimed before the first byte changes, so that a full
// disk leaves the old text whole.
bool OverwriteInPlace(const ReachedFile& target, std::string_view text) {
    UniqueFd file(
        openat(target.Folder(), target.Name().c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (!file) return false;
    const int fd = file.Get();
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == target.Stat().st_dev &&
              st.st_ino == target.Stat().st_ino;
    if (ok && !text.empty()) {
        // A file system that cannot claim room in advance is written all the same.
        ok = !IsOutOfRoom(posix_fallocate(fd, 0, static_cast<off_t>(text.size())));
    }
    ok = ok && lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, text) &&
         ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0;
    return file.Close() == 0 && ok;
}

}  // namespace

void ProfileFile::Save() {
    if (!changed_) return;  // nothing changed, or nothing set on a file never read
    Target target = ResolveTarget(path_, Unusable());
    const ReachedFile& at = target.at;
    const struct stat& old = at.Stat();

    TempFile temp = TempFile::Beside(at.Folder(), at.Name());
    if (!temp) throw EIniFileException(path_);
    const std::string tempPath = (fs::path(at.FolderPath()) / temp.Name()).string();
    bool inPlace = false;
    try {
        RunHook(SaveStep::TempCreated, tempPath);
        // Only root or an owner in the file's group can keep both; anyone else writes in place,
        // since a torn file needs a crash mid-write while a lost owner and group are certain.
        inPlace = at.Exists() && fchown(temp.Fd(), old.st_uid, old.st_gid) != 0;
        if (!inPlace && !temp.Fill(text_, at.Exists() ? (old.st_mode & 07777) : NewFileMode()))
            throw EIniFileException(path_);
        if (!temp.Close()) throw EIniFileException(path_);
        if (!inPlace) {
            RunHook(SaveStep::BeforeRename, tempPath);
            // What was checked is what is replaced: an entry swapped in since is left alone.
            if (!at.Unchanged() || !temp.ReplaceTarget()) throw EIniFileException(path_);
        }
    } catch (...) {
        throw EIniFileException(path_);  // the temporary file goes with `temp`
    }
    if (inPlace) {
        temp.Remove();
        if (!OverwriteInPlace(at, text_)) throw EIniFileException(path_);
    }
    changed_ = false;
    existed_ = true;
    problem_ = Refusal::None;
}

bool CreateProfileFileFrom(const std::string& seedPath, const std::string& path) {
    const ProfileFile seed = ProfileFile::Load(seedPath, ProfileOrigin::Seed);
    if (!seed.existed_ || seed.Unusable()) return false;
    ReachedFile at;
    if (ReachedFile::Reach(path, at) != Refusal::None || at.Exists()) return false;
    TempFile temp = TempFile::Beside(at.Folder(), at.Name());
    // Never replaces a file made meanwhile (another clock's first save).
    return temp && temp.Fill(seed.text_, NewFileMode()) && temp.Close() && temp.PlaceAsNew();
}

std::uint64_t TextFingerprint(std::string_view text) { return Fnv1a64(text); }

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view def) {
    return ProfileFile::Load(path).GetString(section, key, def);
}

void WriteProfileString(const std::string& path, std::string_view section,
                        std::string_view key, std::string_view value) {
    ProfileFile file = ProfileFile::Load(path);
    file.CheckWritable();
    file.SetString(section, key, value);
    file.Save();
}

}  // namespace platform

#include "profile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

// "." for a bare file name, whose folder is the current one.
std::string FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// Root passes every access() test, so a file or folder whose owner took away
// all its write bits is refused by its mode as well: that protection is the
// user's, and the clock has no business overriding it.
bool MayWrite(const std::string& path, const struct stat& st, int how) {
    return (st.st_mode & 0222) != 0 && access(path.c_str(), how) == 0;
}

struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

struct FreeCString {
    void operator()(char* p) const { std::free(p); }
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable. The new file is already whole at this
// point, so a folder that cannot be synced costs nothing but durability.
void SyncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

mode_t NewFileMode() {
    // umask can only be read by setting it; the program has one thread.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool FitsInProfileLine(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

static_assert(std::string_view(kCannotWriteText).starts_with("%1"), "the path leads the message");

EIniFileException::EIniFileException(const std::string& path)
    : std::runtime_error(std::string(kCannotWriteText).replace(0, 2, path)), path_(path) {}

void SetSaveHook(SaveHook hook) { Hook() = std::move(hook); }

ProfileFile ProfileFile::Load(std::string path) {
    ProfileFile file(std::move(path));
    int fd = open(file.path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        file.existed_ = errno != ENOENT && errno != ENOTDIR;
        file.unreadable_ = file.existed_;
        return file;
    }
    file.existed_ = true;
    struct stat st {};
    std::string data;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<unsigned long long>(st.st_size) <= kMaxProfileFile;
    if (ok) {
        // Read to the end rather than to st_size: the file may be growing.
        char buffer[16384];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) { ok = false; break; }
            if (n == 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
            if (data.size() > kMaxProfileFile) { ok = false; break; }
        }
    }
    close(fd);
    if (!ok) {
        file.unreadable_ = true;
        return file;
    }

    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t lf = data.find('\n', start);
        Line line;
        if (lf == std::string::npos) {
            line.text = data.substr(start);
            start = data.size();
        } else {
            std::size_t stop = lf;
            if (stop > start && data[stop - 1] == '\r') --stop;
            line.text = data.substr(start, stop - start);
            line.end = data.substr(stop, lf + 1 - stop);
            start = lf + 1;
        }
        file.lines_.push_back(std::move(line));
    }
    file.savedText_ = std::move(data);
    return file;
}

bool ProfileFile::FindSection(std::string_view section, SectionSpan& span) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Parsed p = Classify(lines_[i].text, i == 0);
        if (p.kind != Parsed::Section || !SameName(p.name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && Classify(lines_[end].text, false).kind != Parsed::Section) ++end;
        span = {i, end};
        return true;
    }
    return false;
}

bool ProfileFile::FindKey(const SectionSpan& span, std::string_view key, std::size_t& index) const {
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        Parsed p = Classify(lines_[i].text, false);
        if (p.kind == Parsed::Key && SameName(p.name, key)) {
            index = i;
            return true;
        }
    }
    return false;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view def) const {
    SectionSpan span{};
    std::size_t index = 0;
    if (FindSection(section, span) && FindKey(span, key, index)) {
        return CutValue(Unquote(Trim(Classify(lines_[index].text, false).value)));
    }
    return CutValue(def);
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
    SectionSpan span{};
    std::size_t index = 0;
    return FindSection(section, span) && FindKey(span, key, index);
}

const std::string& ProfileFile::NewLineEnd() const {
    static const std::string lf = "\n";
    for (const Line& line : lines_) {
        if (!line.end.empty()) return line.end;
    }
    return lf;
}

void ProfileFile::InsertLine(std::size_t at, std::string text) {
    std::string end = NewLineEnd();
    if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = end;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), std::move(end)});
}

void ProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    CheckName(section, "]", "section");
    CheckName(key, "=", "key");
    if (key.front() == '[' || key.front() == ';' || key.front() == '#') {
        throw std::invalid_argument("profile: unusable key name");
    }
    if (!FitsInProfileLine(value)) throw EIniFileException(path_);

    std::string stored = StoredForm(value);
    SectionSpan span{};
    if (!FindSection(section, span)) {
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) InsertLine(lines_.size(), "");
        InsertLine(lines_.size(), '[' + std::string(section) + ']');
        InsertLine(lines_.size(), std::string(key) + '=' + stored);
        return;
    }
    std::size_t index = 0;
    if (FindKey(span, key, index)) {
        std::string& text = lines_[index].text;
        std::size_t valueAt = text.find('=') + 1;
        while (valueAt < text.size() && IsBlank(text[valueAt])) ++valueAt;
        text = text.substr(0, valueAt) + stored;
        return;
    }
    std::size_t after = span.header;
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        if (Classify(lines_[i].text, false).kind == Parsed::Key) after = i;
    }
    InsertLine(after + 1, std::string(key) + '=' + stored);
}

std::string ProfileFile::Text() const {
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        text += line.end;
    }
    return text;
}

namespace {

Target ResolveTarget(const std::string& path, bool unreadable) {
    Target t;
    t.path = path;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::unique_ptr<char, FreeCString> real(realpath(path.c_str(), nullptr));
        if (!real) throw EIniFileException(path);
        t.path = real.get();
    }
    if (unreadable) throw EIniFileException(path);
    if (stat(t.path.c_str(), &t.st) == 0) {
        if (!S_ISREG(t.st.st_mode) || !MayWrite(t.path, t.st, W_OK)) throw EIniFileException(path);
        t.exists = true;
    } else if (errno != ENOENT) {
        throw EIniFileException(path);
    }
    std::string folder = FolderOf(t.path);
    struct stat dir {};
    if (stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) || !MayWrite(folder, dir, W_OK | X_OK)) {
        throw EIniFileException(path);
    }
    return t;
}

}  // namespace

void ProfileFile::CheckWritable() const { (void)ResolveTarget(path_, unreadable_); }

namespace {

// A temporary file beside `target`: hidden, and bounded in length so that
// the name stays within NAME_MAX. Its name is left in `pattern`.
int CreateTempBeside(const std::string& target, std::string& pattern) {
    const std::string name = fs::path(target).filename().string();
    pattern = (fs::path(FolderOf(target)) / ("." + name.substr(0, 200) + ".XXXXXX")).string();
    return mkostemp(pattern.data(), O_CLOEXEC);
}

bool IsOutOfRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Writes `text` over the file itself, keeping its inode, owner, group and
// mode. The room is claimed before the first byte changes, so that a full
// disk leaves the old text whole.
bool OverwriteInPlace(const Target& target, std::string_view text) {
    int fd = open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && st.st_dev == target.st.st_dev && st.st_ino == target.st.st_ino;
    if (ok && !text.empty()) {
        // A file system that cannot claim room in advance is written all the same.
        ok = !IsOutOfRoom(posix_fallocate(fd, 0, static_cast<off_t>(text.size())));
    }
    ok = ok && lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, text) &&
         ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

void ProfileFile::Save() {
    std::string text = Text();
    if (text == savedText_) return;  // nothing changed, or nothing set on a file never read
    Target target = ResolveTarget(path_, unreadable_);

    std::string folder = FolderOf(target.path);
    std::string temp;
    int fd = CreateTempBeside(target.path, temp);
    if (fd < 0) throw EIniFileException(path_);
    bool inPlace = false;
    try {
        RunHook(SaveStep::TempCreated, temp);
        // Only root or an owner in the file's group can keep both; anyone else writes in place,
        // since a torn file needs a crash mid-write while a lost owner and group are certain.
        inPlace = target.exists && fchown(fd, target.st.st_uid, target.st.st_gid) != 0;
        if (!inPlace) {
            if (!WriteAll(fd, text)) throw EIniFileException(path_);
            mode_t mode = target.exists ? (target.st.st_mode & 07777) : NewFileMode();
            if (fchmod(fd, mode) != 0 || fsync(fd) != 0) throw EIniFileException(path_);
        }
        int closed = close(fd);
        fd = -1;
        if (closed != 0) throw EIniFileException(path_);
        if (!inPlace) {
            RunHook(SaveStep::BeforeRename, temp);
            if (rename(temp.c_str(), target.path.c_str()) != 0) throw EIniFileException(path_);
        }
    } catch (...) {
        if (fd >= 0) close(fd);
        unlink(temp.c_str());
        throw EIniFileException(path_);
    }
    if (inPlace) {
        unlink(temp.c_str());
        if (!OverwriteInPlace(target, text)) throw EIniFileException(path_);
    } else {
        SyncFolder(folder);
    }
    savedText_ = std::move(text);
    existed_ = true;
    unreadable_ = false;
}

bool CreateProfileFileFrom(const std::string& seedPath, const std::string& path) {
    const ProfileFile seed = ProfileFile::Load(seedPath);
    if (!seed.existed_ || seed.unreadable_) return false;
    std::string temp;
    int fd = CreateTempBeside(path, temp);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, seed.savedText_) && fchmod(fd, NewFileMode()) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // Neither way replaces a file made meanwhile (another clock's first save).
    // A file system without hard links gets a rename once the path is still free.
    if (ok && link(temp.c_str(), path.c_str()) != 0) {
        struct stat st {};
        ok = errno != EEXIST && lstat(path.c_str(), &st) != 0 && errno == ENOENT &&
             rename(temp.c_str(), path.c_str()) == 0;
    }
    unlink(temp.c_str());
    if (ok) SyncFolder(FolderOf(path));
    return ok;
}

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

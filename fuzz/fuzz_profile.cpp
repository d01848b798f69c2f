// The INI model on arbitrary bytes: the file is read, the clock's keys are
// looked up, and a few are written, each of which must read back as written
// while every other value stays as it was.
#include "profile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        static char folder[] = "/tmp/velmorin-fuzz-profile-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        std::atexit([] {
            (void)unlink((std::string(folder) + "/velmorin.INI").c_str());
            (void)rmdir(folder);
        });
        return std::string(folder) + "/velmorin.INI";
    }();
    return path;
}

constexpr std::string_view kKeys[] = {"FILENAME", "TRNS", "SCALE", "TIMEZONE", "K", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = FilePath();
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    platform::ProfileFile file = platform::ProfileFile::Load(path);
    for (const std::string_view section : {"VELMORIN", "S", ""}) {
        for (const std::string_view key : kKeys) (void)file.GetString(section, key, "DEF");
    }
    // A value from the input, where it can stand in a line.
    std::string value(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
    if (!platform::FitsInProfileLine(value)) value = "plain";
    const std::string otherBefore = file.GetString("Other", "X", "DEF");
    file.SetString("VELMORIN", "FILENAME", value);
    file.SetString("VELMORIN", "SCALE", "150");
    file.SetString("S", "K", value);
    if (file.GetString("VELMORIN", "FILENAME", "DEF") != value || file.GetString("S", "K", "DEF") != value ||
        file.GetString("VELMORIN", "SCALE", "DEF") != "150" || file.GetString("Other", "X", "DEF") != otherBefore)
        std::abort();
    return 0;
}

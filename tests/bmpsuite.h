// The third-party BMP suite lives outside the repository, so a clone may lack
// it: its tests then skip rather than fail. VELMORIN_BMPSUITE in the
// environment when the tests run overrides the folder chosen at configure time.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bmpsuite {

inline std::filesystem::path Folder() {
    const char* chosen = std::getenv("VELMORIN_BMPSUITE");
    return std::filesystem::path(chosen && *chosen ? chosen : VELMORIN_BMPSUITE);
}

// Configure looks for the same file.
inline bool Present() { return std::filesystem::exists(Folder() / "g" / "pal8.bmp"); }

inline std::string Missing() {
    return "BMP suite not found at " + Folder().string() +
           ": set VELMORIN_BMPSUITE to a bmpsuite folder (g/, q/, b/ and ref/, see its README) to run these tests";
}

}  // namespace bmpsuite

// A macro because GTEST_SKIP has to return from the test itself.
#define VELMORIN_SKIP_WITHOUT_BMPSUITE() \
    if (bmpsuite::Present()) {           \
    } else                               \
        GTEST_SKIP() << bmpsuite::Missing()

// Reads the standard version strings of an executable file.
#pragma once

#include <string>

class VerInfo {
public:
    std::string FileName;  // file of the last successful read; empty otherwise
    std::string Comments;
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;
    std::string InternalName;
    std::string LegalCopyright;
    std::string LegalTrademarks;
    std::string OriginalFilename;
    std::string PrivateBuild;
    std::string ProductName;
    std::string ProductVersion;
    std::string SpecialBuild;
    bool Failed;  // true when the last read failed

    VerInfo();

    // Empties the twelve key strings; FileName and Failed stay.
    void Clear();

    // Reads the strings of the file's first translation. A missing key leaves
    // its string empty; no block, no translation or an allocation failure
    // sets Failed and empties FileName.
    void ReadFrom(std::string fileName);
};

// The start of a string's path below "\StringFileInfo\": language and code
// page as four upper-case hex digits each, then a backslash ("041103A4\").
std::string VersionTablePrefix(unsigned language, unsigned codePage);

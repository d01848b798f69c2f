// The translations shown for the language the locale chooses (UiLanguage in
// core): the clock's own, embedded as resources, and Qt's for its dialogs
// and buttons, from Qt's translations folder where they are installed.
#pragma once

#include <QString>

#include <string>

struct InstalledTranslations {
    bool own = false;    // the clock's texts are translated (not the source language)
    bool qtOwn = false;  // Qt's own texts are translated: its qtbase file was found
};

// Replaces the translations installed before with those for `tag`, a result
// of UiLanguage. Needs the application object.
InstalledTranslations InstallTranslations(const std::string& tag);

// The embedded translation file of a language; empty for the source language.
QString OwnTranslationFile(const std::string& tag);

// The same before the application object exists (the command line's answers).
QString TranslatedWithoutApplication(const std::string& tag, const char* context, const char* text);

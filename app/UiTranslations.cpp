/*
 * Turns a language tag into loaded Qt translators, and swaps the installed pair when the language
 * changes. The pair is kept in one function-local static, which owns the translators while the
 * application uses them. A lookup made without the application loads a translator of its own and
 * leaves that pair alone.
 */
#include "UiTranslations.h"

#include "UiLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// The clock's files are embedded; the translator keeps only what it reads.
const QString kOwnFolder = QStringLiteral(":/i18n");

struct Installed {
    std::unique_ptr<QTranslator> own;
    std::unique_ptr<QTranslator> qt;
};

Installed& Current() {
    static Installed installed;
    return installed;
}

void Remove(std::unique_ptr<QTranslator>& translator) {
    if (!translator) return;
    QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

// Null when the load fails, so a non-null pointer in the pair means a loaded translation.
std::unique_ptr<QTranslator> Loaded(const QString& file, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, folder)) return nullptr;
    return translator;
}

}  // namespace

QString OwnTranslationFile(const std::string& tag) {
    if (tag == kSourceLanguage) return {};
    return QStringLiteral("velmorin_%1.qm").arg(QString::fromStdString(tag));
}

InstalledTranslations InstallTranslations(const std::string& tag) {
    Installed& installed = Current();
    // Both go before anything is loaded: a failed load then leaves no text in the previous
    // language.
    Remove(installed.own);
    Remove(installed.qt);
    const QString ownFile = OwnTranslationFile(tag);
    if (!ownFile.isEmpty()) installed.own = Loaded(ownFile, kOwnFolder);
    // Qt's dialogs speak the clock's language, Japanese too.
    installed.qt = Loaded(QStringLiteral("qtbase_%1.qm").arg(QString::fromStdString(tag)),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Qt asks the translator installed last first, so its own file is searched before the clock's.
    for (const auto& translator : {installed.own.get(), installed.qt.get()})
        if (translator) QCoreApplication::installTranslator(translator);
    return {installed.own != nullptr, installed.qt != nullptr};
}

QString TranslatedWithoutApplication(const std::string& tag, const char* context, const char* text) {
    const QString ownFile = OwnTranslationFile(tag);
    const auto translator = ownFile.isEmpty() ? nullptr : Loaded(ownFile, kOwnFolder);
    const QString translated = translator ? translator->translate(context, text) : QString();
    // No file or no entry gives an empty string, and the source text stands in.
    return translated.isEmpty() ? QString::fromUtf8(text) : translated;
}

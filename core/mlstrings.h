#pragma once

// Texts by string id in the current language, with English as the fallback.

#include <QString>

namespace tilm {

constexpr int kLangEnglish = 7177;
constexpr int kLangFrench = 1036;
constexpr int kLangPortuguese = 2070;
constexpr int kLangSpanish = 3082;

// Loads the four string tables (once).
void InitStrings();
// The text with the given id in the current language; English when the
// current language lacks it; empty when no table has it.
QString LoadText(int id);
int CurrentLanguage();
// Makes a language current; an unsupported id falls back to English.
void SetCurrentLanguage(int languageId);
bool IsSupportedLanguage(int languageId);

}  // namespace tilm

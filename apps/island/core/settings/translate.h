#pragma once
// The island's English texts in eleven more languages (pure).
#include <atomic>

// 0 English, 1 French, 2 Spanish, 3 German, 4 Portuguese, 5 Italian, 6 Russian, 7 Turkish,
// 8 Hindi, 9 Chinese, 10 Japanese, 11 Korean; every settings load publishes it.
extern std::atomic<int> UiLanguageIndex;

// The translation of an English key in the current language, else the text itself.
const wchar_t* TranslateText(const wchar_t* text);
const wchar_t* TranslateTextIn(const wchar_t* text, int languageIndex);

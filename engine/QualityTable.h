/*
 * Holds the fixed input of the quality test. QualityTest::run walks qualityTable in declaration
 * order and translates each text into its target, so the results come back in row order. The first
 * ten rows go into Russian and the last four into English.
 */
#pragma once

#include "state/AppLanguage.h"

// The fourteen phrases the quality test translates, in order, each with the
// language it goes into.
struct QualityPhrase {
    // Decoded with QString::fromUtf8 by QualityTest::run.
    const char *text;
    // Wrapped into an AppLanguage before translation.
    AppLanguage::Case target;
};

inline constexpr QualityPhrase qualityTable[] = {
    {"let’s call it a day", AppLanguage::russian},
    {"I'm on the fence about it.", AppLanguage::russian},
    {"Could you give me a hand?", AppLanguage::russian},
    {"We need to get the ball rolling.", AppLanguage::russian},
    {"That doesn't ring a bell.", AppLanguage::russian},
    {"We worked all morning and finished by noon.", AppLanguage::russian},
    {"The house was to be renovated next week.", AppLanguage::russian},
    {"The documents were to be submitted by Friday.", AppLanguage::russian},
    {"She frantically searched through the drawer for her lost keys.", AppLanguage::russian},
    {"They had the house painted last weekend.", AppLanguage::russian},
    {"Давай перенесём встречу на завтра.", AppLanguage::english},
    {"Я пока не готов принять решение.", AppLanguage::english},
    {"Не мог бы ты прислать мне отчёт до пятницы?", AppLanguage::english},
    {"Спасибо за помощь. Я отвечу завтра.", AppLanguage::english},
};

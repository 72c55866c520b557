#pragma once

#include "state/AppLanguage.h"

#include <QString>

// The hint that ends the translation instruction for a target language:
// worked idiom examples for Russian and English, a general rule otherwise.
QString translationGuidance(AppLanguage target);

#pragma once

// How long a call over the accessibility bus waits for its answer: `usualMs`,
// Velmora's own bound, unless VELMORA_ACCESSIBILITY_TIMEOUT_MS replaces it.
// The test desktops set it: their loaded machine keeps an application's
// answer waiting far longer than a user's desktop does, and their tests are
// about what is read and written, not about how soon the answer comes.
int accessibilityTimeoutMs(int usualMs);

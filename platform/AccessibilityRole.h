#pragma once

// The roles the selection logic distinguishes. Back ends map their toolkit
// roles onto these; everything else is `other`.
enum class AccessibilityRole {
    textArea,  // multi-line text
    textField, // single-line text entry
    comboBox,  // editable combo box
    webArea,   // web document
    group,     // generic container (section, panel)
    unknown,   // the toolkit says "unknown"
    terminal,  // a terminal's screen: keys go to the program running in it
    other,
};

#pragma once

#include "tests/fakes/FakePlatform.h"

// Another application in front of the user with one focused text field. It
// copies its selection and pastes the clipboard the way a real toolkit does,
// a moment after the command, and can be told to misbehave. Keystrokes reach
// the application created last, while it is frontmost.
class FakeTargetApplication {
public:
    FakeTargetApplication(FakePlatform &platform, qint64 processId);

    RunningApplication application;
    std::shared_ptr<FakeAccessibilityApplication> root;
    std::shared_ptr<FakeElement> field;
    std::shared_ptr<FakeElement> window;

    // Seconds between a command and its effect.
    double copyDelay = 0.002;
    double pasteDelay = 0.002;
    bool answersKeystrokes = true;
    // Takes the paste command but leaves the field as it was.
    bool swallowsPaste = false;
    int copies = 0;
    int pastes = 0;

    // Makes this application frontmost with its field focused.
    void bringToFront();
    // An Edit menu whose Copy and Paste items carry a GTK key binding.
    void addEditMenu(bool enabled = true);
    std::shared_ptr<FakeElement> copyItem() const { return m_copyItem; }

private:
    void perform(CommandKey key);

    FakePlatform &m_platform;
    std::shared_ptr<FakeElement> m_copyItem;
};

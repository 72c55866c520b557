/*
 * A scripted editor process. The constructor registers its accessibility root and running entry
 * with the fake platform and takes over the keyboard's command hook. Copy and paste, whether sent
 * by keystroke or by pressing an Edit menu item, run through perform(), which schedules the effect
 * on the virtual clock.
 */
#include "FakeTargetApplication.h"

FakeTargetApplication::FakeTargetApplication(FakePlatform &platform, qint64 processId)
    : application{processId, QStringLiteral("/usr/bin/editor"), QStringLiteral("editor")},
      root(std::make_shared<FakeAccessibilityApplication>(processId)),
      field(std::make_shared<FakeElement>(processId, QStringLiteral("field"))),
      window(std::make_shared<FakeElement>(processId, QStringLiteral("window"))),
      m_platform(platform)
{
    field->roleValue = AccessibilityRole::textArea;
    field->journal = &platform.journal;
    window->roleValue = AccessibilityRole::other;
    root->focused = field;
    root->window = window;
    platform.accessibility.applications[processId] = root;
    platform.workspace.running[processId] = application;
    // Replacing onCommand means only the application constructed last sees keystrokes, and only
    // while it is frontmost with answersKeystrokes set; the lambda captures this, so the object
    // must outlive later commands.
    platform.keyboard.onCommand = [this](CommandKey key) {
        if (answersKeystrokes && m_platform.workspace.frontmost == application)
            perform(key);
    };
}

void FakeTargetApplication::bringToFront()
{
    m_platform.workspace.frontmost = application;
    m_platform.accessibility.focused = field;
}

void FakeTargetApplication::addEditMenu(bool enabled)
{
    auto item = [&](const QString &name, const QString &binding, CommandKey key) {
        auto element = std::make_shared<FakeElement>(application.processId, name);
        element->roleValue = AccessibilityRole::other;
        element->binding = binding;
        element->enabled = enabled;
        element->journal = &m_platform.journal;
        element->onPress = [this, key] {
            perform(key);
            return true;
        };
        root->menuItems.push_back(element);
        return element;
    };
    // Undo is built with the copy key, but its press handler is then replaced, so pressing it
    // reports success and does nothing.
    item(QStringLiteral("Undo"), QStringLiteral("u;<Alt>e:u;<Primary>z"), CommandKey::copy)->onPress = [] {
        return true;
    };
    m_copyItem = item(QStringLiteral("Copy"), QStringLiteral("c;<Alt>e:c;<Primary>c"), CommandKey::copy);
    item(QStringLiteral("Paste"), QStringLiteral("p;<Alt>e:p;<Primary>v"), CommandKey::paste);
}

void FakeTargetApplication::perform(CommandKey key)
{
    if (key == CommandKey::copy) {
        m_platform.clock.after(copyDelay, [this] {
            ++copies;
            const std::optional<QString> selected = field->copiedText();
            // An empty or missing selection leaves the clipboard and its change count untouched,
            // though copies still goes up.
            if (selected && !selected->isEmpty())
                m_platform.clipboard.takeText(*selected);
        });
        return;
    }
    m_platform.clock.after(pasteDelay, [this] {
        ++pastes;
        const std::optional<QString> pasted = m_platform.clipboard.plainText();
        // When a test enables the delivery count, it rises on every paste, even one that is
        // swallowed or finds no text.
        if (m_platform.clipboard.deliveryCount)
            ++*m_platform.clipboard.deliveryCount;
        if (swallowsPaste || !pasted || !field->text || !field->selection)
            return;
        // The pasted text replaces the selection and the caret lands after it: with selection 2+3
        // and "abcd" pasted, the selection becomes 6+0.
        field->text->replace(field->selection->location, field->selection->length, *pasted);
        field->selection = TextRange{field->selection->location + pasted->size(), 0};
    });
}

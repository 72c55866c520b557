/*
 * Wraps one other application's AT-SPI root with its process id and the shared focus tracker,
 * answering focus, window and menu questions for that application.
 */
#pragma once

#include "platform/linux/atspi/AtspiTree.h"

#include "platform/AccessibilityApplication.h"

class AtspiFocusTracker;

// The accessibility root of another application.
class AtspiApplicationRoot final : public AccessibilityApplication {
public:
    AtspiApplicationRoot(AccessiblePtr root, qint64 processId, AtspiFocusTracker &focus);

    qint64 processId() const override { return m_processId; }
    void prepare() override;
    AccessibilityElementPtr focusedElement() override;
    AccessibilityElementPtr focusedWindow() override;
    void forEachMenuItem(const std::function<bool(const AccessibilityElementPtr &item)> &visit) override;

private:
    AccessiblePtr m_root;
    qint64 m_processId;
    // Held by reference: the tracker belongs to AtspiAccessibility, which must outlive this root.
    AtspiFocusTracker &m_focus;
};

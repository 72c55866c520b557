#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The text the user has just selected, where the window system keeps it apart
// from the clipboard (X11's PRIMARY selection). Reading it sends no key to
// the application and leaves the clipboard alone. This base keeps none, as
// on a Wayland session, where only the focused client may read it.
class PrimarySelection {
public:
    virtual ~PrimarySelection() = default;

    // The process that owns the selection, when the user has pressed at most
    // one key (the shortcut's; modifiers are not counted) and clicked nothing
    // since it was made, so it is what the user sees selected now. None when
    // it is older, has no owner or its owner is unknown.
    virtual std::optional<qint64> freshOwner() const { return std::nullopt; }
    // The selection as text; none when the owner does not give it as text.
    virtual std::optional<QString> text() { return std::nullopt; }
};

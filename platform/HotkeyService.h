#pragma once

#include <QChar>
#include <QString>
#include <Qt>

#include <functional>

// What a hot key is for, as desktops that list applications' shortcuts in
// their own settings show it: a stable name and a line for people.
struct HotkeyPurpose {
    QString name;
    QString description;

    friend bool operator==(const HotkeyPurpose &, const HotkeyPurpose &) = default;
};

// System-wide hot keys. A hot key is the physical key that types `key` in the
// US layout plus exact modifiers (Shift, Control, Alt), whatever lock keys
// are on.
class HotkeyService {
public:
    virtual ~HotkeyService() = default;

    // Whether the session lets a client take system-wide keys at all. Where
    // it does not, every registration is refused whatever the combination,
    // and the user binds Velmora's trigger commands in the desktop instead.
    virtual bool isAvailable() const = 0;

    // Takes the combination under `id`; all or nothing: false (and nothing
    // kept) when any part is refused, for example because another client holds it.
    virtual bool registerHotkey(int id, const HotkeyPurpose &purpose, QChar key, Qt::KeyboardModifiers modifiers) = 0;
    virtual void unregisterHotkey(int id) = 0;
    // Called on the main thread with the id of every press; an empty
    // function removes the handler.
    virtual void setPressHandler(std::function<void(int id)> handler) = 0;
};

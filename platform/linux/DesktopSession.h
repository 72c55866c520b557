#pragma once

// The kind of desktop session Velmora starts in, found before Qt starts: it
// decides where Velmora's own windows go and which back end reaches other
// applications.
enum class DesktopSession {
    // Everything through X11: key grabs, synthetic keys, the active window.
    x11,
    // A Wayland compositor that also runs an X server for X11 clients.
    // Velmora's windows go through it (an X11 popup can stay on top without
    // taking the focus); other applications are reached through
    // accessibility, since X11 input reaches only the X11 clients.
    waylandWithXWayland,
    // A Wayland compositor alone.
    wayland,
    // Neither answers.
    none,
};

DesktopSession detectDesktopSession();

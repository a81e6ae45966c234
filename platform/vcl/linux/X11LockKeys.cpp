/*
 * Reads Caps Lock and Num Lock from an X display through XKB. The constructor asks once whether
 * the extension is there, and State relies on that answer each time. State turns the key into a
 * keysym, takes the locked bit from the keysym's modifier or, when the mask is 0, from the named
 * indicator, and adds from the core key map whether the key is held.
 */
#include "platform/vcl/linux/X11LockKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vcl {

namespace {

// The XKB modifier mask that a lock key's keysym sets, or 0 when none is bound to it.
unsigned ModifierOf(Display* display, KeySym keysym) {
    // Caps Lock has a fixed modifier in the core protocol; the one for Num Lock depends on the
    // keyboard map and must be asked for.
    if (keysym == XK_Caps_Lock) {
        return LockMask;
    }
    return XkbKeysymToModifiers(display, keysym);
}

// The indicator (LED) of that name, for keyboards where the lock has no modifier.
std::optional<bool> NamedIndicator(Display* display, const char* name) {
    // True means only an existing atom is returned: a name nobody has interned gives 0 and is not
    // created on the server.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0) {
        return std::nullopt;
    }
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) {
        return std::nullopt;
    }
    return on != False;
}

bool KeyDown(Display* display, KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) {
        return false;
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const auto byte = static_cast<unsigned char>(keys[code / 8]);
    // The map is one bit per keycode in 32 bytes: keycode 77 is bit 5 of byte 9, as 77 = 9 * 8 +
    // 5.
    return (byte & (1u << (code % 8))) != 0;
}

} // namespace

TX11LockKeys::TX11LockKeys(_XDisplay* display) : display_(display) {
    if (display_ == nullptr) {
        return;
    }
    int opcode = 0, event = 0, error = 0;
    // Both are read and written: the library's version goes in and the server's comes out.
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    xkb_ = XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor) != False;
}

std::optional<os::TLockKeyState> TX11LockKeys::State(os::TLockKey key) {
    if (!xkb_) {
        return std::nullopt;
    }
    const KeySym keysym = key == os::TLockKey::CapsLock ? XK_Caps_Lock : XK_Num_Lock;
    os::TLockKeyState result;
    const unsigned mask = ModifierOf(display_, keysym);
    if (mask != 0) {
        XkbStateRec state{};
        if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) {
            return std::nullopt;
        }
        // locked_mods leaves out modifiers that are merely held, which is why Down is read
        // separately.
        result.Locked = (state.locked_mods & mask) != 0;
    } else {
        const auto led =
            NamedIndicator(display_, key == os::TLockKey::CapsLock ? "Caps Lock" : "Num Lock");
        if (!led) {
            return std::nullopt;
        }
        result.Locked = *led;
    }
    result.Down = KeyDown(display_, keysym);
    return result;
}

} // namespace vcl

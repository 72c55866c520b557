/* Another X client for the desktop tests: it holds a key grab, as an
 * application that owns a global shortcut would, or types a key combination
 * through XTest, as the user would.
 *   velmora-x-client grab <modifiers+letter>   prints "grabbed" or "refused",
 *                                              keeps the grab until stdin ends
 *   velmora-x-client type <modifiers+letter> [held-ms]
 *                                              presses and releases it, the
 *                                              key held 80 ms unless told
 *   velmora-x-client click <x>,<y>[,right]      moves the pointer there and
 *                                              clicks the left (or right) button
 *   velmora-x-client clicks <x>,<y>,<count>     clicks the left button there that
 *                                              often in quick succession, as a
 *                                              double or triple click
 *   velmora-x-client drag <x>,<y>,<x2>,<y2>     presses the left button at the
 *                                              first point, moves to the second
 *                                              and lets go, as when selecting
 *   velmora-x-client move <x>,<y>               moves the pointer there
 * Modifiers: alt, ctrl, shift, joined with "+", e.g. "alt+shift+t"; "caps"
 * and "num" type it with Caps Lock or Num Lock switched on meanwhile. Besides
 * letters, the keys "escape", "tab", "delete", "down", "return", "comma",
 * "home", "end", "left", "right", "up" and "scroll" (Scroll Lock, which
 * changes nothing in an application). */
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static xcb_keycode_t keycode_of(xcb_connection_t *c, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), NULL);
    xcb_keycode_t found = 0;
    if (!map)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int key = 0; key < count && !found; ++key) {
        if (syms[key * map->keysyms_per_keycode] == keysym)
            found = (xcb_keycode_t)(setup->min_keycode + key);
    }
    free(map);
    return found;
}

static xcb_keysym_t keysym_of(const char *name)
{
    static const struct {
        const char *name;
        xcb_keysym_t keysym;
    } named[] = {{"escape", 0xff1b}, {"tab", 0xff09}, {"delete", 0xffff}, {"down", 0xff54}, {"return", 0xff0d}, {"comma", 0x2c},
                 {"home", 0xff50}, {"end", 0xff57}, {"left", 0xff51}, {"right", 0xff53}, {"up", 0xff52},
                 {"scroll", 0xff14}};
    for (size_t i = 0; i < sizeof named / sizeof named[0]; ++i) {
        if (!strcmp(name, named[i].name))
            return named[i].keysym;
    }
    return (xcb_keysym_t)name[0];
}

static void tap(xcb_connection_t *c, xcb_keycode_t key)
{
    xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

int main(int argc, char **argv)
{
    if (argc != 3 && !(argc == 4 && !strcmp(argv[1], "type")))
        return 2;
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    if (!strcmp(argv[1], "clicks") || !strcmp(argv[1], "drag") || !strcmp(argv[1], "move")) {
        int a = 0, b = 0, c2 = 0, d = 0;
        const int read = sscanf(argv[2], "%d,%d,%d,%d", &a, &b, &c2, &d);
        const int wanted = !strcmp(argv[1], "drag") ? 4 : !strcmp(argv[1], "clicks") ? 3 : 2;
        if (read != wanted)
            return 2;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, (int16_t)a, (int16_t)b, 0);
        if (!strcmp(argv[1], "clicks")) {
            for (int i = 0; i < c2; ++i) {
                xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_flush(c);
                usleep(60000);
            }
        } else if (!strcmp(argv[1], "drag")) {
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            /* In steps, as a hand moves: toolkits extend the selection on motion. */
            for (int step = 1; step <= 10; ++step) {
                xcb_flush(c);
                usleep(20000);
                xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, (int16_t)(a + (c2 - a) * step / 10),
                                    (int16_t)(b + (d - b) * step / 10), 0);
            }
            xcb_flush(c);
            usleep(50000);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        xcb_disconnect(c);
        return 0;
    }

    if (!strcmp(argv[1], "click")) {
        int x = 0, y = 0;
        char side[8] = "";
        if (sscanf(argv[2], "%d,%d,%7s", &x, &y, side) < 2)
            return 2;
        const uint8_t button = strcmp(side, "right") ? 1 : 3;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, (int16_t)x, (int16_t)y, 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        xcb_disconnect(c);
        return 0;
    }

    uint16_t modifiers = 0;
    xcb_keycode_t modifier_keys[3];
    int modifier_count = 0;
    xcb_keycode_t lock_keys[2];
    int lock_count = 0;
    char combination[64];
    strncpy(combination, argv[2], sizeof combination - 1);
    combination[sizeof combination - 1] = 0;
    char *letter = combination;
    for (char *part = strtok(combination, "+"); part; part = strtok(NULL, "+")) {
        if (!strcmp(part, "alt")) {
            modifiers |= XCB_MOD_MASK_1;
            modifier_keys[modifier_count++] = keycode_of(c, 0xffe9); /* Alt_L */
        } else if (!strcmp(part, "ctrl")) {
            modifiers |= XCB_MOD_MASK_CONTROL;
            modifier_keys[modifier_count++] = keycode_of(c, 0xffe3); /* Control_L */
        } else if (!strcmp(part, "shift")) {
            modifiers |= XCB_MOD_MASK_SHIFT;
            modifier_keys[modifier_count++] = keycode_of(c, 0xffe1); /* Shift_L */
        } else if (!strcmp(part, "caps")) {
            lock_keys[lock_count++] = keycode_of(c, 0xffe5); /* Caps_Lock */
        } else if (!strcmp(part, "num")) {
            lock_keys[lock_count++] = keycode_of(c, 0xff7f); /* Num_Lock */
        } else {
            letter = part;
        }
    }
    const xcb_keycode_t key = keycode_of(c, keysym_of(letter));
    if (!key)
        return 1;

    if (!strcmp(argv[1], "grab")) {
        xcb_generic_error_t *error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        puts(error ? "refused" : "grabbed");
        fflush(stdout);
        free(error);
        while (getchar() != EOF) {
        }
    } else if (!strcmp(argv[1], "type")) {
        for (int i = 0; i < lock_count; ++i)
            tap(c, lock_keys[i]);
        for (int i = 0; i < modifier_count; ++i)
            xcb_test_fake_input(c, XCB_KEY_PRESS, modifier_keys[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        /* Held about as long as a person holds a shortcut. */
        xcb_flush(c);
        usleep((useconds_t)(argc > 3 ? atoi(argv[3]) : 80) * 1000);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (int i = modifier_count - 1; i >= 0; --i)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, modifier_keys[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (int i = 0; i < lock_count; ++i)
            tap(c, lock_keys[i]);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    } else {
        return 2;
    }
    xcb_disconnect(c);
    return 0;
}

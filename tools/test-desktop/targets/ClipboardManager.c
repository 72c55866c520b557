/* A clipboard manager for the desktop tests, as desktops run one: it owns
 * CLIPBOARD_MANAGER, and when an application that owns the clipboard ends it
 * asks for SAVE_TARGETS; the manager then copies every format of the
 * clipboard and serves them itself, so the content outlives its owner.
 *   velmora-clipboard-manager      prints "managing", runs until stdin ends
 * Small contents only (no INCR transfers). */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Cap on the formats kept from one clipboard owner; offered targets beyond it are ignored. */
enum { most_formats = 32 };

static xcb_connection_t *c;
static xcb_window_t window;
/* Interned once in main; transfer is the manager's own property on its window, through which every
   conversion arrives. */
static xcb_atom_t clipboard, manager, save_targets, targets, multiple, timestamp, transfer, atom_type;

/* One entry per copied format: the property type and format as the owner wrote them, and the raw
   bytes, held with malloc until the clipboard is next saved. */
static struct {
    xcb_atom_t target;
    xcb_atom_t type;
    uint8_t format;
    uint32_t length; /* in units of `format` bits */
    void *data;
} saved[most_formats];
static int saved_count;

static xcb_atom_t intern(const char *name)
{
    /* Gives XCB_NONE when the server sends no reply, so a failed intern leaves that atom matching
       nothing instead of stopping the program. */
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), NULL);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

/* Waits for the SelectionNotify of one conversion; other events are dropped
 * meanwhile (the owner answers within moments). */
static int convert(xcb_atom_t target)
{
    /* Deleting first means the property read afterwards holds this conversion's answer and not one
       left from an earlier target. */
    xcb_delete_property(c, window, transfer);
    xcb_convert_selection(c, window, clipboard, target, transfer, XCB_CURRENT_TIME);
    xcb_flush(c);
    for (;;) {
        xcb_generic_event_t *event = xcb_wait_for_event(c);
        if (!event)
            return 0;
        /* The high bit marks events sent with SendEvent, which a selection owner's answer is, so
           it is masked off before comparing. */
        const int type = event->response_type & ~0x80;
        if (type == XCB_SELECTION_NOTIFY) {
            /* An owner refuses a conversion by answering with property None; a null event means
               the connection broke, which is also reported as 0. */
            const int ok = ((xcb_selection_notify_event_t *)event)->property != XCB_NONE;
            free(event);
            return ok;
        }
        free(event);
    }
}

static xcb_get_property_reply_t *take_transfer(void)
{
    /* The delete flag removes the property as it is read; the length, counted in four-byte units,
       is large enough that small contents come back whole. */
    return xcb_get_property_reply(c, xcb_get_property(c, 1, window, transfer, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24),
                                  NULL);
}

static int owns_clipboard(void)
{
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), NULL);
    /* A missing reply counts as not owning. */
    const int owned = reply && reply->owner == window;
    free(reply);
    return owned;
}

static void save_clipboard(void)
{
    /* The previous owner's formats are freed first, so a failed save leaves the manager with none
       rather than stale ones. */
    for (int i = 0; i < saved_count; ++i)
        free(saved[i].data);
    saved_count = 0;
    if (!convert(targets))
        return;
    xcb_get_property_reply_t *list = take_transfer();
    if (!list)
        return;
    /* TARGETS comes back as 32-bit atoms; for example 20 bytes give five targets, of which at most
       most_formats are kept. */
    const int count = xcb_get_property_value_length(list) / 4;
    xcb_atom_t offered[most_formats];
    int offered_count = 0;
    for (int i = 0; i < count && offered_count < most_formats; ++i)
        offered[offered_count++] = ((xcb_atom_t *)xcb_get_property_value(list))[i];
    /* The list is copied out first because each convert below reuses the same transfer property. */
    free(list);
    for (int i = 0; i < offered_count; ++i) {
        const xcb_atom_t target = offered[i];
        /* These targets describe the selection rather than hold content; serve builds its own
           TARGETS answer from the saved list. */
        if (target == targets || target == multiple || target == timestamp || target == save_targets)
            continue;
        if (!convert(target))
            continue;
        xcb_get_property_reply_t *value = take_transfer();
        if (!value)
            continue;
        const int bytes = xcb_get_property_value_length(value);
        saved[saved_count].target = target;
        saved[saved_count].type = value->type;
        /* A reply with format zero is stored as 8-bit, since change_property only takes 8, 16 or
           32. */
        saved[saved_count].format = value->format ? value->format : 8;
        saved[saved_count].length = value->value_len;
        /* At least one byte is allocated, so empty contents still get their own buffer. */
        saved[saved_count].data = malloc(bytes > 0 ? bytes : 1);
        memcpy(saved[saved_count].data, xcb_get_property_value(value), bytes);
        ++saved_count;
        free(value);
    }
}

/* Sends the SelectionNotify that ends a request; property None tells the requestor the conversion
   was refused. */
static void notify(const xcb_selection_request_event_t *request, xcb_atom_t property)
{
    xcb_selection_notify_event_t answer;
    memset(&answer, 0, sizeof answer);
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = request->time;
    answer.requestor = request->requestor;
    answer.selection = request->selection;
    answer.target = request->target;
    answer.property = property;
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, (const char *)&answer);
    xcb_flush(c);
}

static void serve(const xcb_selection_request_event_t *request)
{
    /* A requestor that gives property None gets the answer in a property named after the target. */
    const xcb_atom_t property = request->property != XCB_NONE ? request->property : request->target;
    /* TARGETS lists TARGETS itself and then each saved target, so two saved formats give a
       three-atom list. */
    if (request->target == targets) {
        xcb_atom_t list[most_formats + 1];
        list[0] = targets;
        for (int i = 0; i < saved_count; ++i)
            list[i + 1] = saved[i].target;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, atom_type, 32, saved_count + 1,
                            list);
        notify(request, property);
        return;
    }
    for (int i = 0; i < saved_count; ++i) {
        if (saved[i].target == request->target) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, saved[i].type,
                                saved[i].format, saved[i].length, saved[i].data);
            notify(request, property);
            return;
        }
    }
    /* A target the manager never saved is refused. */
    notify(request, XCB_NONE);
}

int main(void)
{
    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, NULL);
    clipboard = intern("CLIPBOARD");
    manager = intern("CLIPBOARD_MANAGER");
    save_targets = intern("SAVE_TARGETS");
    targets = intern("TARGETS");
    multiple = intern("MULTIPLE");
    timestamp = intern("TIMESTAMP");
    transfer = intern("VELMORA_TEST_TRANSFER");
    atom_type = intern("ATOM");
    /* Owning CLIPBOARD_MANAGER is what makes a clipboard owner ask this program for SAVE_TARGETS
       before it ends. */
    xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
    xcb_flush(c);
    /* This line tells the test the manager owns its selection and is ready. */
    puts("managing");
    fflush(stdout);

    struct pollfd sources[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        xcb_generic_event_t *event;
        /* Every queued event is drained before sleeping in poll, since xcb may already have read
           several and poll would not wake for them. */
        while ((event = xcb_poll_for_event(c))) {
            if ((event->response_type & ~0x80) == XCB_SELECTION_REQUEST) {
                const xcb_selection_request_event_t *request = (xcb_selection_request_event_t *)event;
                /* SAVE_TARGETS on the manager selection comes from a clipboard owner about to end;
                   the content is copied, then CLIPBOARD is taken so the manager serves it from
                   then on. */
                if (request->selection == manager && request->target == save_targets) {
                    /* What it serves itself it has saved already. */
                    if (!owns_clipboard())
                        save_clipboard();
                    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
                    /* Answering with the request's own property tells the owner the save
                       succeeded. */
                    notify(request, request->property);
                } else if (request->selection == clipboard) {
                    serve(request);
                } else {
                    notify(request, XCB_NONE);
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c))
            return 1;
        /* Blocks until the X connection or stdin has something; the loop ends when stdin reaches
           its end or a read fails. */
        if (poll(sources, 2, -1) < 0)
            return 1;
        if (sources[1].revents) {
            char bytes[64];
            if (read(STDIN_FILENO, bytes, sizeof bytes) <= 0)
                break;
        }
    }
    xcb_disconnect(c);
    return 0;
}

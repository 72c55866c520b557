/*
 * Wraps one AT-SPI accessible of another application as an AccessibilityElement. Text questions
 * first fetch the whole text through text(), which bundles the text interface, the string and the
 * offset unit the toolkit uses. ToolkitTextOffsets then converts between those offsets and the
 * UTF-16 positions callers use, in both directions. Editing goes through the editable-text
 * interface, and a press goes out as a D-Bus message sent without waiting. Every libatspi error is
 * freed and turned into an empty answer or false.
 */
#include "platform/linux/atspi/AtspiElement.h"

#include "platform/linux/atspi/ToolkitTextOffsets.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>

// One snapshot of the element's text; each operation fetches its own and converts offsets against
// that value.
struct AtspiElement::Text {
    GObjectPtr<AtspiText> interface;
    QString value;
    // Judged from the text together with the character count the toolkit reported.
    ToolkitTextUnit unit;
};

namespace {

// Takes a string libatspi allocated.
std::optional<QString> takeString(gchar *string, GError *error)
{
    // On error, both the error and any string are freed, so the caller never owns either.
    if (error) {
        g_error_free(error);
        g_free(string);
        return std::nullopt;
    }
    if (!string)
        return std::nullopt;
    QString result = QString::fromUtf8(string);
    g_free(string);
    return result;
}

} // namespace

std::optional<qint64> AtspiElement::processId() const
{
    return AtspiTree::processId(accessible());
}

bool AtspiElement::isSameElement(const AccessibilityElement &other) const
{
    // Only another AT-SPI element can match.
    const auto *element = dynamic_cast<const AtspiElement *>(&other);
    if (!element)
        return false;
    const AtspiObject &mine = accessible()->parent;
    const AtspiObject &theirs = element->accessible()->parent;
    // Two elements are the same when bus name and object path match. When either side lacks one,
    // pointer identity of the accessibles decides instead.
    if (!mine.app || !theirs.app || !mine.path || !theirs.path || !mine.app->bus_name || !theirs.app->bus_name)
        return accessible() == element->accessible();
    return std::strcmp(mine.app->bus_name, theirs.app->bus_name) == 0 && std::strcmp(mine.path, theirs.path) == 0;
}

std::optional<AccessibilityRole> AtspiElement::role() const
{
    switch (AtspiTree::role(accessible())) {
    case ATSPI_ROLE_INVALID:
        return std::nullopt;
    // An editable single-line element reads as textField, and a multi-line one as textArea.
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
        // A text view the user cannot edit takes no paste.
        if (!AtspiTree::hasState(accessible(), ATSPI_STATE_EDITABLE))
            return AccessibilityRole::other;
        return AtspiTree::hasState(accessible(), ATSPI_STATE_MULTI_LINE) ? AccessibilityRole::textArea
                                                                         : AccessibilityRole::textField;
    case ATSPI_ROLE_COMBO_BOX:
        return AccessibilityRole::comboBox;
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
        return AccessibilityRole::webArea;
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_GROUPING:
        return AccessibilityRole::group;
    case ATSPI_ROLE_UNKNOWN:
        return AccessibilityRole::unknown;
    case ATSPI_ROLE_TERMINAL:
        return AccessibilityRole::terminal;
    // Every role not listed here becomes other.
    default:
        return AccessibilityRole::other;
    }
}

// Only the password-text role marks a secure field; states are not consulted.
bool AtspiElement::isSecureTextField() const
{
    return AtspiTree::role(accessible()) == ATSPI_ROLE_PASSWORD_TEXT;
}

std::optional<AtspiElement::Text> AtspiElement::text() const
{
    // adopt takes over the reference libatspi returns, so it is released with interface.
    GObjectPtr<AtspiText> interface = GObjectPtr<AtspiText>::adopt(atspi_accessible_get_text_iface(accessible()));
    if (!interface)
        return std::nullopt;
    GError *error = nullptr;
    // The count is in the toolkit's own unit, which may differ from UTF-16.
    const gint count = atspi_text_get_character_count(interface.get(), &error);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    // GTK 4 entries answer an end offset of -1 ("to the end") with nothing.
    error = nullptr;
    std::optional<QString> value = takeString(atspi_text_get_text(interface.get(), 0, count, &error), error);
    if (!value)
        return std::nullopt;
    // Every later offset conversion for this snapshot goes through this unit.
    const ToolkitTextUnit unit = ToolkitTextOffsets::detectUnit(*value, count);
    return Text{std::move(interface), std::move(*value), unit};
}

std::optional<QString> AtspiElement::value() const
{
    if (auto whole = text())
        return whole->value;
    return std::nullopt;
}

bool AtspiElement::isValueSettable() const
{
    // Uses the editable state alone, without asking for the editable-text interface as canEditText
    // does.
    return AtspiTree::hasState(accessible(), ATSPI_STATE_EDITABLE);
}

std::optional<TextRange> AtspiElement::selectedRange() const
{
    const std::optional<Text> whole = text();
    if (!whole)
        return std::nullopt;
    GError *error = nullptr;
    // Only the first selection is used.
    const gint selections = atspi_text_get_n_selections(whole->interface.get(), &error);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    qint64 start = 0;
    qint64 end = 0;
    if (selections > 0) {
        AtspiRange *range = atspi_text_get_selection(whole->interface.get(), 0, &error);
        if (error || !range) {
            if (error)
                g_error_free(error);
            g_free(range);
            return std::nullopt;
        }
        // Ordering the ends keeps start at or before end for a selection made backwards.
        start = std::min(range->start_offset, range->end_offset);
        end = std::max(range->start_offset, range->end_offset);
        g_free(range);
    } else {
        // No selection: an empty range at the caret.
        start = end = atspi_text_get_caret_offset(whole->interface.get(), &error);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
    }
    // end is never below start here, so checking start rejects a negative caret or selection.
    if (start < 0)
        return std::nullopt;
    const qint64 location = ToolkitTextOffsets::toUtf16(whole->value, start, whole->unit);
    // Each end is converted separately, and the length is their UTF-16 difference; a caret gives
    // length 0 at its location.
    return TextRange{location, ToolkitTextOffsets::toUtf16(whole->value, end, whole->unit) - location};
}

std::optional<QString> AtspiElement::selectedText() const
{
    const std::optional<Text> whole = text();
    const std::optional<TextRange> range = selectedRange();
    if (!whole || !range)
        return std::nullopt;
    // mid clips a range that runs past the end to the text there is.
    return whole->value.mid(range->location, range->length);
}

bool AtspiElement::canEditText() const
{
    // Read-only views of both toolkits offer the interface too; only the
    // state tells them apart.
    return editableText() && AtspiTree::hasState(accessible(), ATSPI_STATE_EDITABLE);
}

bool AtspiElement::deleteText(TextRange range)
{
    // An empty range succeeds without touching the element, even one that cannot be edited.
    if (range.length == 0)
        return true;
    const std::optional<Text> whole = text();
    const GObjectPtr<AtspiEditableText> editable = editableText();
    // The range is checked in UTF-16 against the fresh text before both ends are converted to
    // toolkit offsets.
    if (!whole || !editable || range.location < 0 || range.length < 0 || range.end() > whole->value.size())
        return false;
    GError *error = nullptr;
    const bool deleted = atspi_editable_text_delete_text(
        editable.get(), gint(ToolkitTextOffsets::fromUtf16(whole->value, range.location, whole->unit)),
        gint(ToolkitTextOffsets::fromUtf16(whole->value, range.end(), whole->unit)), &error);
    if (error)
        g_error_free(error);
    // Success needs a true result and no error.
    return deleted && !error;
}

bool AtspiElement::insertText(qint64 location, const QString &insertion)
{
    if (insertion.isEmpty())
        return true;
    const std::optional<Text> whole = text();
    const GObjectPtr<AtspiEditableText> editable = editableText();
    // location may equal the text's length, which appends.
    if (!whole || !editable || location < 0 || location > whole->value.size())
        return false;
    // Only the application's root answers for the toolkit.
    AccessiblePtr application = AccessiblePtr::adopt(atspi_accessible_get_application(accessible(), nullptr));
    // With no application root, the toolkit name stays null and insertionLength gets an empty
    // name.
    gchar *toolkit = application ? atspi_accessible_get_toolkit_name(application.get(), nullptr) : nullptr;
    // The length is chosen per toolkit from the insertion, while the text itself always goes as
    // UTF-8.
    const qint64 length = ToolkitTextOffsets::insertionLength(insertion, QString::fromUtf8(toolkit));
    g_free(toolkit);
    const QByteArray utf8 = insertion.toUtf8();
    GError *error = nullptr;
    const bool inserted = atspi_editable_text_insert_text(
        editable.get(), gint(ToolkitTextOffsets::fromUtf16(whole->value, location, whole->unit)), utf8.constData(),
        gint(length), &error);
    if (error)
        g_error_free(error);
    return inserted && !error;
}

// Returns a new reference on each call, or null when the element lacks the interface.
GObjectPtr<AtspiEditableText> AtspiElement::editableText() const
{
    return GObjectPtr<AtspiEditableText>::adopt(atspi_accessible_get_editable_text_iface(accessible()));
}

std::optional<QRectF> AtspiElement::boundsForRange(TextRange range) const
{
    const std::optional<Text> whole = text();
    // Rejects negative values and ranges past the text before asking for extents.
    if (!whole || range.location < 0 || range.length < 0 || range.end() > whole->value.size())
        return std::nullopt;
    GError *error = nullptr;
    // The extents are asked in screen coordinates.
    AtspiRect *rect = atspi_text_get_range_extents(
        whole->interface.get(), gint(ToolkitTextOffsets::fromUtf16(whole->value, range.location, whole->unit)),
        gint(ToolkitTextOffsets::fromUtf16(whole->value, range.end(), whole->unit)), ATSPI_COORD_TYPE_SCREEN, &error);
    if (error || !rect) {
        if (error)
            g_error_free(error);
        g_free(rect);
        return std::nullopt;
    }
    // AT-SPI reports device pixels; Qt places windows in logical ones.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The primary screen's ratio applies to every element, or 1 with no screen. A rectangle at x
    // 400 with width 200 on a 2.0 screen becomes x 200 with width 100.
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    QRectF bounds(rect->x / ratio, rect->y / ratio, rect->width / ratio, rect->height / ratio);
    g_free(rect);
    return bounds;
}

std::optional<QString> AtspiElement::keyBinding() const
{
    GObjectPtr<AtspiAction> action = GObjectPtr<AtspiAction>::adopt(atspi_accessible_get_action_iface(accessible()));
    if (!action)
        return std::nullopt;
    GError *error = nullptr;
    // Reads only the key binding of the first action.
    return takeString(atspi_action_get_key_binding(action.get(), 0, &error), error);
}

std::optional<bool> AtspiElement::isEnabled() const
{
    // No state set means unknown, which is distinct from disabled.
    GObjectPtr<AtspiStateSet> states = GObjectPtr<AtspiStateSet>::adopt(atspi_accessible_get_state_set(accessible()));
    if (!states)
        return std::nullopt;
    return bool(atspi_state_set_contains(states.get(), ATSPI_STATE_ENABLED));
}

bool AtspiElement::press()
{
    // Sent without waiting for the answer: a Paste item makes the target ask
    // this process for the clipboard, which it could not serve while blocked
    // in a synchronous call, so the press would time out and paste later.
    const AtspiObject &object = accessible()->parent;
    // The raw connection, bus name and path are needed to build the message by hand.
    if (!object.app || !object.app->bus || !object.app->bus_name || !object.path)
        return false;
    // The action interface is fetched only to confirm the element offers one.
    GObjectPtr<AtspiAction> action = GObjectPtr<AtspiAction>::adopt(atspi_accessible_get_action_iface(accessible()));
    if (!action)
        return false;
    DBusMessage *message =
        dbus_message_new_method_call(object.app->bus_name, object.path, "org.a11y.atspi.Action", "DoAction");
    if (!message)
        return false;
    // Invokes action 0, the same first action keyBinding reads.
    const dbus_int32_t index = 0;
    dbus_message_append_args(message, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID);
    // With no reply requested, nothing waits for the target.
    dbus_message_set_no_reply(message, TRUE);
    const bool sent = dbus_connection_send(object.app->bus, message, nullptr);
    // Flushing pushes the message out now; sent only means it was queued, not that the action ran.
    dbus_connection_flush(object.app->bus);
    dbus_message_unref(message);
    return sent;
}

/*
 * Counts the connections a process holds to the X server of DISPLAY. It opens its own connection,
 * asks the X-Resource extension for the local process id of every client and counts those equal to
 * processId; the connection is closed before returning. A failed connection or query gives -1.
 */
#include "XClientCount.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>

int xClientsOf(qint64 processId)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so it is still disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return -1;
    }
    // Every client of the server, with the process id where it is local.
    const xcb_res_client_id_spec_t everyClient{XCB_NONE, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_res_query_client_ids_reply_t *reply =
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &everyClient), nullptr);
    int count = -1;
    if (reply) {
        count = 0;
        for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply); it.rem;
             xcb_res_client_id_value_next(&it)) {
            // Only 4-byte values carry a process id; clients with none are not counted. processId
            // is compared as a 32-bit value.
            if (it.data->length == 4 && *xcb_res_client_id_value_value(it.data) == quint32(processId))
                ++count;
        }
        // The reply is allocated by xcb and released with free.
        std::free(reply);
    }
    xcb_disconnect(connection);
    return count;
}

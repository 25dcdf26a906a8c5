// A tiny X client for the tests of tarlo --global, which must see what another program gets:
//   button_watch window X Y W H   a plain window at (X, Y), W x H, without a window manager's
//                                 frame; prints "ready 0xID" once it is on the screen, then
//                                 "press B X Y" and "release B X Y" for every button event it
//                                 receives (with " sent" when a client made it up with SendEvent),
//                                 then " at T", the event's server time in milliseconds.
//   button_watch grab B MASK      grabs button B with modifier MASK on the root window, as
//                                 another gesture program would; prints "grabbed" or "refused".
//   button_watch maps             prints "ready" once it watches the root window, then
//                                 "mapped 0xID NAME" and "unmapped 0xID" as each window on it
//                                 (a menu, a tooltip) is shown and hidden, however briefly.
//   button_watch pointer OP...    moves and presses as a user's pointer does, through XTEST (so
//                                 that the devices' raw events come too, which a warp has none
//                                 of): "m X Y" moves to (X, Y), "d B" and "u B" press and release
//                                 button B, "s MS" waits; then it ends.
// Either way it stays until its standard input ends, and every line is flushed as it happens.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The WM_NAME of window, or "" once it is gone.
std::string NameOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    std::string name;
    if (reply != nullptr)
        name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name;
}

// Reads events until standard input ends or the X connection breaks; prints button events, and
// with root the maps and unmaps of its children.
int Watch(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root = XCB_NONE)
{
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {xcb_get_file_descriptor(connection), POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const int type = event->response_type & 0x7f;
            const bool sent = (event->response_type & 0x80) != 0;
            if (type == XCB_MAP_NOTIFY && window != XCB_NONE)
                std::printf("ready 0x%x\n", window);
            if (type == XCB_MAP_NOTIFY && root != XCB_NONE) {
                const xcb_window_t mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
                std::printf("mapped 0x%x %s\n", mapped, NameOf(connection, mapped).c_str());
            }
            if (type == XCB_UNMAP_NOTIFY && root != XCB_NONE)
                std::printf("unmapped 0x%x\n", reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
            if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
                const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
                std::printf("%s %d %d %d%s at %u\n", type == XCB_BUTTON_PRESS ? "press" : "release", button->detail,
                            button->event_x, button->event_y, sent ? " sent" : "", button->time);
            }
            std::fflush(stdout);
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            return 1;
        if (::poll(fds, 2, -1) < 0)
            return 1;
        if (fds[0].revents != 0) {
            char chunk[256];
            if (::read(STDIN_FILENO, chunk, sizeof chunk) <= 0)
                return 0;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "window" && argc == 6) || (mode == "grab" && argc == 4) || (mode == "maps" && argc == 2) ||
          mode == "pointer")) {
        std::fprintf(stderr, "usage: button_watch window X Y W H | button_watch grab BUTTON MASK | button_watch maps | "
                             "button_watch pointer OP...\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "button_watch: cannot open the display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    if (mode == "pointer") {
        for (int i = 2; i < argc; ++i) {
            const std::string op = argv[i];
            const auto number = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
            if (op == "m") {
                const int x = number(), y = number();
                xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root,
                                    static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
            } else if (op == "d" || op == "u") {
                xcb_test_fake_input(connection, op == "d" ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE,
                                    static_cast<std::uint8_t>(number()), XCB_CURRENT_TIME, screen->root, 0, 0, 0);
            } else if (op == "s") {
                xcb_flush(connection);
                ::usleep(static_cast<useconds_t>(number()) * 1000);
            }
        }
        // A round trip: every request is done before the connection goes.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        xcb_disconnect(connection);
        return 0;
    }
    if (mode == "grab") {
        const auto button = static_cast<std::uint8_t>(std::atoi(argv[2]));
        const auto mask = static_cast<std::uint16_t>(std::atoi(argv[3]));
        xcb_generic_error_t* error = xcb_request_check(
            connection,
            xcb_grab_button_checked(connection, 0, screen->root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                    XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, button, mask));
        std::printf("%s\n", error == nullptr ? "grabbed" : "refused");
        std::fflush(stdout);
        std::free(error);
        return Watch(connection, XCB_NONE);
    }
    if (mode == "maps") {
        const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        std::free(xcb_request_check(
            connection, xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &events)));
        std::printf("ready\n");
        std::fflush(stdout);
        return Watch(connection, XCB_NONE, screen->root);
    }
    const xcb_window_t window = xcb_generate_id(connection);
    // Values in the order of their mask bits: background, override-redirect, events.
    const std::uint32_t values[] = {screen->white_pixel, 1,
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                        XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root,
                      static_cast<std::int16_t>(std::atoi(argv[2])), static_cast<std::int16_t>(std::atoi(argv[3])),
                      static_cast<std::uint16_t>(std::atoi(argv[4])), static_cast<std::uint16_t>(std::atoi(argv[5])), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    return Watch(connection, window);
}

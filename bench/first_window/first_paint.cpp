// Starts a program and prints, in milliseconds, how long after its start the X server saw the first
// drawing inside a top-level window of it: the moment a person sees the window, not the moment it is mapped.
//   first_paint [--timeout SECONDS] PROGRAM [ARGUMENTS...]
// Drawing is watched with the DAMAGE extension on the root window (every drawing on the screen is reported
// there); top-level windows appear as MapNotify of the root's children. Needs DISPLAY (Xvfb will do; Qt
// windows have no background the server paints, so the first damage inside one is the program's own).
// The program is ended (SIGTERM) once its first paint is seen. Exit status 0 with the figure on standard
// output, 1 when no paint came in time, 2 on a usage or X error.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Mapped
{
    xcb_window_t window;
    int x, y, width, height;
};

bool Overlaps(const Mapped& m, const xcb_rectangle_t& r)
{
    return r.x < m.x + m.width && m.x < r.x + r.width && r.y < m.y + m.height && m.y < r.y + r.height;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    double timeout = 30;
    if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
        timeout = std::atof(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: first_paint [--timeout SECONDS] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "first_paint: no X display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "first_paint: the X server has no DAMAGE extension\n");
        return 2;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_damage_damage_t watch = xcb_generate_id(c);
    xcb_damage_create(c, watch, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // Windows already there are not the program's: only those mapped after its start count.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        free(e);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
        std::fprintf(stderr, "first_paint: cannot start %s: %s\n", argv[first], std::strerror(errno));
        return 2;
    }
    std::vector<Mapped> mapped;
    double seen = -1;
    const int fd = xcb_get_file_descriptor(c);
    while (seen < 0) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeout)
            break;
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c))
                break;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 50);
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "first_paint: %s ended before it painted\n", argv[first]);
                return 1;
            }
            continue;
        }
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (map->event == root) {
                xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), nullptr);
                if (g) {
                    mapped.push_back({map->window, g->x, g->y, g->width, g->height});
                    free(g);
                }
            }
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            for (const Mapped& m : mapped)
                if (m.width > 1 && m.height > 1 && Overlaps(m, d->area)) {
                    seen = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                               .count();
                    break;
                }
        }
        free(e);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(c);
    if (seen < 0) {
        std::fprintf(stderr, "first_paint: no paint within %.0f s\n", timeout);
        return 1;
    }
    std::printf("%.1f\n", seen);
    return 0;
}

// dormavik-startup-bench: how long a program takes from its start to its first mapped
// top-level window, on the X server of $DISPLAY.
//
//   dormavik-startup-bench PROGRAM [ARGUMENT...]
//
// Listens for the root window's map events, starts PROGRAM, and waits (on the X
// connection, no sleeping) for the first top-level window it maps; then ends it (SIGTERM)
// and prints "startup_ms=T title=TITLE". The server should have no window manager, so that the map
// event is the program's own window and not a frame around it. Exits 1 when the program
// ends before it maps a window.
#include <X11/Xlib.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// True once `child` has ended (and was reaped).
bool Ended(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, WNOHANG) == child;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: dormavik-startup-bench PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("dormavik-startup-bench: no X server ($DISPLAY)\n", stderr);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        ::close(ConnectionNumber(display));
        ::execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        ::_exit(127);
    }

    bool mapped = false;
    double ms = 0;
    Window window = None;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (!mapped) {
        while (!mapped && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root &&
                !event.xmap.override_redirect) {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count();
                window = event.xmap.window;
                mapped = true;
            }
        }
        if (mapped) {
            break;
        }
        // A program that dies early maps nothing: look every 100 ms whether it still runs.
        if (::poll(&connection, 1, 100) < 0 && errno != EINTR) {
            break;
        }
        if (Ended(child)) {
            std::fputs("dormavik-startup-bench: the program ended before it mapped a window\n",
                       stderr);
            XCloseDisplay(display);
            return 1;
        }
    }
    // Its title, so that the report can tell the main window from a message box.
    char* title = nullptr;
    std::string name;
    if (mapped && XFetchName(display, window, &title) != 0 && title != nullptr) {
        name = title;
        XFree(title);
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    XCloseDisplay(display);
    if (!mapped) {
        return 1;
    }
    std::printf("startup_ms=%.1f title=%s\n", ms, name.c_str());
    return 0;
}

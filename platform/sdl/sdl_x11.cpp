/*
 * Asks the X server directly for a window's geometry and moves the window with plain Xlib
 * requests, over the display connection SDL already holds. Both public functions start from a
 * handle and return false when it is empty. Going back from full screen relies on the rectangle
 * saved on the way in.
 */
#include "platform/sdl/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace plat::x11 {
namespace {

struct Handle {
    Display* display = nullptr;
    ::Window window = 0;
};

// A null display marks "no X11 window"; callers test it before any Xlib call.
Handle handleOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

bool geometry(const Handle& h, ::Window window, int& x, int& y, int& width, int& height) {
    ::Window root = 0;
    int gx = 0, gy = 0;
    unsigned int gw = 0, gh = 0, border = 0, depth = 0;
    if (!XGetGeometry(h.display, window, &root, &gx, &gy, &gw, &gh, &border, &depth)) return false;
    x = gx;
    y = gy;
    width = static_cast<int>(gw);
    height = static_cast<int>(gh);
    return true;
}

// A window manager that follows the desktop conventions names its check
// window on the root window.
bool windowManagerRuns(const Handle& h) {
    // True means "do not create": None then shows that no client has named this atom.
    const Atom check = XInternAtom(h.display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(h.display, DefaultRootWindow(h.display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data);
    const bool runs = status == Success && type == XA_WINDOW && items == 1;
    if (data) XFree(data);
    return runs;
}

}  // namespace

bool windowSize(SDL_Window* window, int& width, int& height) {
    const Handle h = handleOf(window);
    int x = 0, y = 0;
    return h.display && geometry(h, h.window, x, y, width, height) && width > 0 && height > 0;
}

bool BareFullscreen::toggle(SDL_Window* window) {
    const Handle h = handleOf(window);
    // The window manager matters only on the way in; a window already covering the screen can
    // still go back if one has started since.
    if (!h.display || (!active_ && windowManagerRuns(h))) return false;
    if (active_) {
        XMoveResizeWindow(h.display, h.window, x_, y_, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        active_ = false;
    } else {
        int rx = 0, ry = 0, rw = 0, rh = 0;
        if (!geometry(h, h.window, x_, y_, width_, height_) ||
            !geometry(h, DefaultRootWindow(h.display), rx, ry, rw, rh)) {
            return false;
        }
        XMoveResizeWindow(h.display, h.window, 0, 0, static_cast<unsigned>(rw), static_cast<unsigned>(rh));
        XRaiseWindow(h.display, h.window);
        active_ = true;
    }
    // Xlib queues requests; this sends them without waiting for the server.
    XFlush(h.display);
    return true;
}

}  // namespace plat::x11

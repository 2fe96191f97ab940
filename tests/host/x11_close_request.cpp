// Sends WM_DELETE_WINDOW to a window, as a window manager's close button
// does; Xvfb has no window manager to do it. Xlib is loaded at run time, so
// the tests need no X11 library at link time. Kept apart from the test code:
// Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <dlfcn.h>

int sendCloseRequest(unsigned long window) {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (!xlib) return 2;
    auto openDisplay = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(xlib, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"));
    auto sendEvent = reinterpret_cast<decltype(&XSendEvent)>(dlsym(xlib, "XSendEvent"));
    auto closeDisplay = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(xlib, "XCloseDisplay"));
    Display* display = openDisplay && internAtom && sendEvent && closeDisplay ? openDisplay(nullptr) : nullptr;
    if (!display) {
        dlclose(xlib);
        return 2;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    sendEvent(display, event.xclient.window, False, NoEventMask, &event);
    closeDisplay(display);  // flushes the request
    dlclose(xlib);
    return 0;
}

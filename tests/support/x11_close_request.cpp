// Sends WM_DELETE_WINDOW to a window, as a window manager's close button
// does; Xvfb has no window manager to do it. Xlib is loaded at run time, so
// the tests need no X11 library at link time. Kept apart from the test code:
// Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

// Set by the error handler: the request failed (BadWindow when the window is
// gone). Xlib's own handler would end the process instead.
bool requestFailed = false;

int noteError(Display*, XErrorEvent*) {
    requestFailed = true;
    return 0;
}

}  // namespace

// 0 once the server took the request; 3 when it refused it (no such window),
// 2 when there is no X library or display.
int sendCloseRequest(unsigned long window) {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (!xlib) return 2;
    auto openDisplay = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(xlib, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"));
    auto sendEvent = reinterpret_cast<decltype(&XSendEvent)>(dlsym(xlib, "XSendEvent"));
    auto setErrorHandler = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
    auto sync = reinterpret_cast<decltype(&XSync)>(dlsym(xlib, "XSync"));
    auto closeDisplay = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(xlib, "XCloseDisplay"));
    const bool loaded = openDisplay && internAtom && sendEvent && setErrorHandler && sync && closeDisplay;
    Display* display = loaded ? openDisplay(nullptr) : nullptr;
    if (!display) {
        dlclose(xlib);
        return 2;
    }
    setErrorHandler(noteError);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    sendEvent(display, event.xclient.window, False, NoEventMask, &event);
    sync(display, False);  // the server's answer, an error included, is in
    closeDisplay(display);
    dlclose(xlib);
    return requestFailed ? 3 : 0;
}

#pragma once
// The X11 side of a window SDL opened: its size as the X server has it, and
// full screen where no window manager is there to make a window full-screen.

struct SDL_Window;

namespace plat::x11 {

// The window's size on the X server; false when it is no X11 window.
bool windowSize(SDL_Window* window, int& width, int& height);

// Full screen done by the window itself: it covers the whole X screen, and
// goes back to where it was. Only for an X server without a window manager,
// where SDL's full screen is a request nobody answers.
class BareFullscreen {
public:
    // Switches between full screen and the window as it was; false (and
    // nothing done) when the window is no X11 window or a window manager runs.
    bool toggle(SDL_Window* window);
    bool active() const { return active_; }

private:
    bool active_ = false;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;  // the window before full screen
};

}  // namespace plat::x11

// The report box on X11, drawn with Xlib in the program's own process: no
// helper process and no second copy of the display connection, so nothing of
// it outlives the program. It asks for the keyboard focus itself, which also
// works where no window manager runs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <vector>

#include "runtime/platform/posix/report_box.h"

namespace ringcall {

namespace {

// Xlib ignores the returned value. What counts is that the handler returns at all, since Xlib's
// default one prints the error and exits the process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The text in lines of at most `width` characters, broken at spaces where possible.
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = std::min(text.size(), pos + width);
    if (end < text.size()) {
      // The search starts at the character just past the line, so a word that fits exactly stays
      // whole: "press any key" gives "press any" at width 9, but "press" and then "any key" at
      // width 8.
      const std::size_t space = text.rfind(' ', end);
      // A word longer than the width has no such space and is cut at the width. Accepting a space
      // before pos would send pos backwards and the loop would never end.
      if (space != std::string::npos && space > pos) end = space;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  return lines;
}

// Owns the window, graphics context and font, but only borrows the display, so it must be
// destroyed before the display is closed. The constructor merely asks for the window to be mapped;
// focus and text follow from HandleEvents, once the server reports the window mapped and exposed.
class Box {
 public:
  Box(Display* display, const std::string& title, const std::string& text) : d_(display) {
    const int screen = DefaultScreen(d_);
    // The result is null where the server lacks this font; the fixed measures below then stand in
    // and the graphics context keeps its default font.
    font_ = XLoadQueryFont(d_, "fixed");
    char_w_ = font_ != nullptr ? std::max(1, static_cast<int>(font_->max_bounds.width)) : 6;
    line_h_ = font_ != nullptr ? font_->ascent + font_->descent + 2 : 15;
    ascent_ = font_ != nullptr ? font_->ascent : 11;
    // With 6-pixel characters a 1920-pixel screen allows 306, which the next line caps at 72; a
    // 320-pixel screen allows 40. The floor of 20 also keeps a negative number out of the cast to
    // size_t.
    const int max_chars = std::max(20, (DisplayWidth(d_, screen) - 80) / char_w_);
    lines_ = Wrap(text, static_cast<std::size_t>(std::min(max_chars, 72)));
    lines_.push_back("");
    lines_.push_back("Press Enter or Escape to close.");
    std::size_t longest = 0;
    for (const std::string& l : lines_) longest = std::max(longest, l.size());
    const int w = static_cast<int>(longest) * char_w_ + 2 * kMargin;
    const int h = static_cast<int>(lines_.size()) * line_h_ + 2 * kMargin;
    // A box larger than the screen starts at the edge, so the beginning of its text stays visible.
    const int x = std::max(0, (DisplayWidth(d_, screen) - w) / 2);
    const int y = std::max(0, (DisplayHeight(d_, screen) - h) / 2);
    window_ = XCreateSimpleWindow(d_, RootWindow(d_, screen), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                  1, BlackPixel(d_, screen), WhitePixel(d_, screen));
    XStoreName(d_, window_, title.c_str());
    const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
    XChangeProperty(d_, window_, XInternAtom(d_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    const Atom dialog = XInternAtom(d_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib takes format 32 data as an array of longs, which is what an Atom is, even where a long
    // has 64 bits.
    XChangeProperty(d_, window_, XInternAtom(d_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    delete_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
    // With this protocol the close button sends a ClientMessage to HandleEvents; without it a
    // window manager may cut the whole display connection, which ends an Xlib program.
    XSetWMProtocols(d_, window_, &delete_, 1);
    XSizeHints hints{};
    hints.flags = PPosition | PSize;
    hints.x = x;
    hints.y = y;
    hints.width = w;
    hints.height = h;
    XSetWMNormalHints(d_, window_, &hints);
    XWMHints wm{};
    wm.flags = InputHint;
    wm.input = True;
    XSetWMHints(d_, window_, &wm);
    // Events are selected before mapping, or the first MapNotify and Expose could be missed.
    XSelectInput(d_, window_, ExposureMask | KeyPressMask | StructureNotifyMask);
    gc_ = XCreateGC(d_, window_, 0, nullptr);
    if (font_ != nullptr) XSetFont(d_, gc_, font_->fid);
    XSetForeground(d_, gc_, BlackPixel(d_, screen));
    XMapRaised(d_, window_);
    XFlush(d_);
  }

  ~Box() {
    XFreeGC(d_, gc_);
    XDestroyWindow(d_, window_);
    if (font_ != nullptr) XFreeFont(d_, font_);
    XFlush(d_);
  }

  // Handles the waiting events; true once the box is to close.
  bool HandleEvents() {
    // XPending also sends buffered requests and never blocks. The queue is emptied completely
    // because events Xlib has already read no longer wake a poll on the connection.
    while (XPending(d_) > 0) {
      XEvent event;
      XNextEvent(d_, &event);
      switch (event.type) {
        // The server refuses focus to a window that is not yet viewable, so this waits for the
        // mapping.
        case MapNotify: TakeFocus(); break;
        case Expose:
          // The count tells how many Expose events still follow; Draw repaints everything, so
          // once, at the last, is enough.
          if (event.xexpose.count == 0) Draw();
          break;
        case KeyPress: {
          const KeySym key = XLookupKeysym(&event.xkey, 0);
          if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space) return true;
          break;
        }
        case ClientMessage:
          if (static_cast<Atom>(event.xclient.data.l[0]) == delete_) return true;
          break;
        case DestroyNotify: return true;
        default: break;
      }
    }
    return false;
  }

 private:
  static constexpr int kMargin = 16;

  void TakeFocus() {
    // A window manager is asked to activate the box; without one, the focus is set directly.
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = window_;
    activate.xclient.message_type = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 1;
    XSendEvent(d_, DefaultRootWindow(d_), False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    XSetInputFocus(d_, window_, RevertToPointerRoot, CurrentTime);
    XFlush(d_);
  }

  void Draw() {
    // XDrawString places text by its baseline, hence the ascent: with the fallback measures the
    // lines sit at 27, 42, 57.
    int y = kMargin + ascent_;
    for (const std::string& line : lines_) {
      XDrawString(d_, window_, gc_, kMargin, y, line.c_str(), static_cast<int>(line.size()));
      y += line_h_;
    }
    XFlush(d_);
  }

  Display* d_;
  XFontStruct* font_ = nullptr;
  int char_w_, line_h_, ascent_;
  std::vector<std::string> lines_;
  Window window_{};
  GC gc_{};
  Atom delete_{};
};

}  // namespace

bool ShowReportBox(const std::string& title, const std::string& text, std::chrono::milliseconds limit,
                   const ReportSignals& signals) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // A refused request (the focus, say) must not end the program.
  const auto previous = XSetErrorHandler(&IgnoreXError);
  {
    // The inner scope destroys the box while the display is still open.
    Box box(display, title, text);
    const auto end = std::chrono::steady_clock::now() + limit;
    pollfd watch{ConnectionNumber(display), POLLIN, 0};
    while (!box.HandleEvents() && !signals.requested()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      // The wait is cut to 100 ms even with a minute left, so that a signal arriving just before
      // poll is noticed soon.
      poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
  }
  // Closing still delivers errors of earlier requests, so the previous handler returns only
  // afterwards.
  XCloseDisplay(display);
  XSetErrorHandler(previous);
  return true;
}

}  // namespace ringcall

// Measures cold start to first paint of a windowed program on an X server (Xvfb): starts the program, finds its
// top-level window by title when it is mapped, and looks at the window's pixels each time the X server reports that
// something was drawn in it (the Damage extension), until the page area (below the menu bar) shows more than one
// colour, which the blank web view before the first page frame never does. It waits for the server's events instead
// of reading the window over and over: a 1280 x 840 window read every few milliseconds loads the X server and the
// two cores while the programs it measures start.
//
//   charlario-paint-probe [--title TITLE] [--timeout SECONDS] [--skip-top PIXELS] -- PROGRAM [ARG…]
//
// Prints "mapped-ms N" (the window is viewable) and "first-paint-ms N" (milliseconds since the program was started),
// then ends the program. Exit status 0 on success, 1 on timeout or failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

Window findByTitle(Display* dpy, Window root, const std::string& title) {
  Window rootRet = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, root, &rootRet, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      // GTK keeps a small unmapped window with the same title; only the viewable main window counts.
      XWindowAttributes attrs{};
      if (title == name && XGetWindowAttributes(dpy, children[i], &attrs) && attrs.map_state == IsViewable &&
          attrs.width >= 100 && attrs.height >= 100) {
        found = children[i];
      }
      XFree(name);
    }
    if (!found) found = findByTitle(dpy, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

/// Whether the window's area from `skipTop` down holds more than one colour (sampled on a grid).
bool painted(Display* dpy, Window window, int skipTop) {
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(dpy, window, &attrs) || attrs.map_state != IsViewable) return false;
  const int w = attrs.width, h = attrs.height - skipTop;
  if (w < 10 || h < 10) return false;
  XImage* image =
      XGetImage(dpy, window, 0, skipTop, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool varied = false;
  for (int y = 0; y < h && !varied; y += 3) {
    for (int x = 0; x < w; x += 3) {
      if (XGetPixel(image, x, y) != first) {
        varied = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return varied;
}

} // namespace

int main(int argc, char** argv) {
  std::string title = "Charlario";
  double timeoutMs = 60000;
  int skipTop = 60;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--title" && i + 1 < argc) {
      title = argv[++i];
    } else if (arg == "--timeout" && i + 1 < argc) {
      timeoutMs = std::atof(argv[++i]) * 1000;
    } else if (arg == "--skip-top" && i + 1 < argc) {
      skipTop = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--title T] [--timeout S] [--skip-top PX] -- PROGRAM [ARG…]\n", argv[0]);
      return 2;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "no program given\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  XSetErrorHandler(ignoreErrors);
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    std::fprintf(stderr, "the X server has no Damage extension\n");
    return 1;
  }
  // Top-level windows are the root's children: their maps are what to look at, not a tree walk every turn.
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  const double start = nowMs();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[i], argv + i);
    std::perror("exec");
    _exit(127);
  }
  Window window = 0;
  Damage damage = 0;
  double mapped = -1, paintedAt = -1;
  // Finds the window once mapped and follows what is drawn in it; true once the page area shows.
  const auto look = [&](double seen) {
    if (!window) {
      window = findByTitle(dpy, root, title);
      if (!window) return false;
      mapped = seen - start;
      damage = XDamageCreate(dpy, window, XDamageReportNonEmpty);
    }
    XDamageSubtract(dpy, damage, None, None);
    if (!painted(dpy, window, skipTop)) return false;
    paintedAt = seen - start;
    return true;
  };
  while (nowMs() - start < timeoutMs) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "program ended early (status %d)\n", status);
      return 1;
    }
    // The tick notices a program that ended, and a window titled only after it was mapped.
    pollfd x{ConnectionNumber(dpy), POLLIN, 0};
    if (XPending(dpy) == 0) poll(&x, 1, 20);
    bool news = !window;
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      news = news || event.type == MapNotify || event.type == damageEvent + XDamageNotify;
    }
    if (news && look(nowMs())) break;
  }
  kill(child, SIGTERM);
  int status = 0;
  for (int k = 0; k < 200 && waitpid(child, &status, WNOHANG) == 0; ++k) usleep(10000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  XCloseDisplay(dpy);
  if (paintedAt < 0) {
    std::fprintf(stderr, "no first paint within %.0f ms\n", timeoutMs);
    return 1;
  }
  std::printf("mapped-ms %.1f\nfirst-paint-ms %.1f\n", mapped, paintedAt);
  return 0;
}

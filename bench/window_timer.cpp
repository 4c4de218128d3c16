// Times how long programs take from their start until their first top-level
// window is mapped on the X display, over several runs. With several
// programs the runs take turns (first, second, ..., first, ...), so that a
// change in the machine's load falls on all of them alike.
//
// Usage: window_timer <runs> <program> [arguments...] [-- <program> [arguments...]]...
// Prints one line per program, in the order given:
// "<program> median <ms> min <ms> max <ms> (n runs)".
// Needs DISPLAY (run it under xvfb-run). The program is ended with SIGTERM
// once its window is on the screen.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns the milliseconds until a top-level window appears, or -1 when the
// program exits first or nothing appears within 60 seconds.
double TimeOneRun(Display* display, char** command) {
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);  // drop events of earlier runs
  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  double result = -1;
  int fd = ConnectionNumber(display);
  while (Clock::now() - start < std::chrono::seconds(60)) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        result = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        break;
      }
    }
    if (result >= 0) break;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      child = -1;
      break;
    }
    fd_set read_set;
    FD_ZERO(&read_set);
    FD_SET(fd, &read_set);
    timeval timeout{0, 2000};
    select(fd + 1, &read_set, nullptr, nullptr, &timeout);
  }
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  XSelectInput(display, root, NoEventMask);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <runs> <program> [arguments...] [-- <program> ...]...\n",
                 argv[0]);
    return 2;
  }
  int runs = std::max(1, std::atoi(argv[1]));
  // Split the command lines at "--"; each keeps its own null terminator.
  std::vector<char**> commands{argv + 2};
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      argv[i] = nullptr;
      if (i + 1 < argc) commands.push_back(argv + i + 1);
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_timer: cannot open the X display\n");
    return 1;
  }
  std::vector<std::vector<double>> times(commands.size());
  for (int i = 0; i < runs; ++i) {
    for (size_t c = 0; c < commands.size(); ++c) {
      double ms = TimeOneRun(display, commands[c]);
      if (ms < 0) {
        std::fprintf(stderr, "window_timer: %s showed no window\n", commands[c][0]);
        return 1;
      }
      times[c].push_back(ms);
    }
  }
  for (size_t c = 0; c < commands.size(); ++c) {
    std::vector<double>& t = times[c];
    std::sort(t.begin(), t.end());
    std::printf("%s median %.1f ms min %.1f ms max %.1f ms (%d runs)\n", commands[c][0],
                t[t.size() / 2], t.front(), t.back(), runs);
  }
  XCloseDisplay(display);
  return 0;
}

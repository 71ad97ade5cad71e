// Whether a window can be opened. HighGUI's Qt backend aborts the whole process when it cannot
// reach its display, so the display server is asked first, by connecting to its socket.
#ifndef PEMKO_TOOLS_DETECT_DISPLAY_H
#define PEMKO_TOOLS_DETECT_DISPLAY_H

namespace pemko::detect {

// True when $WAYLAND_DISPLAY or $DISPLAY names a server that accepts a connection.
bool DisplayReachable();

}  // namespace pemko::detect

#endif  // PEMKO_TOOLS_DETECT_DISPLAY_H

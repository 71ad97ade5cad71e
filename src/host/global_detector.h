// The plug-in's module state: one detector for the whole library, created when the library is
// loaded, and the frame size the host announced with init.
#ifndef PEMKO_HOST_GLOBAL_DETECTOR_H
#define PEMKO_HOST_GLOBAL_DETECTOR_H

namespace pemko {

// The C++ side of init and process; both may throw (the C entry points catch).
//
// InitHost stores the frame size and configures the detector on the first call only.
// ProcessHostFrame writes the output records of one host frame. It never hands the detector a
// frame of a size it was not configured for: after an init with another size it re-configures
// the detector first. Before any init it writes an all-zero output.
void InitHost(int width, int height);
void ProcessHostFrame(const void* pixels, void* out);

}  // namespace pemko

#endif  // PEMKO_HOST_GLOBAL_DETECTOR_H

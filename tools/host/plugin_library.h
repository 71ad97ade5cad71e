// The pemko plug-in as a host sees it: a shared library loaded at run time whose only interface
// is the two C functions init and process.
#ifndef PEMKO_TOOLS_HOST_PLUGIN_LIBRARY_H
#define PEMKO_TOOLS_HOST_PLUGIN_LIBRARY_H

#include <string>

namespace pemko::host {

class PluginLibrary {
 public:
  PluginLibrary() = default;
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  // Unloads the library (the loader may keep it mapped).
  ~PluginLibrary();

  // Loads the library at `path` and resolves init and process. On failure returns false and
  // sets `error` to one line naming the library and what went wrong.
  bool Load(const std::string& path, std::string& error);

  void Init(int width, int height) const { init_(width, height); }
  void Process(const void* pixels, void* out) const { process_(pixels, out); }

 private:
  using InitFunction = void (*)(int, int);
  using ProcessFunction = void (*)(const void*, void*);

  void* handle_ = nullptr;
  InitFunction init_ = nullptr;
  ProcessFunction process_ = nullptr;
};

}  // namespace pemko::host

#endif  // PEMKO_TOOLS_HOST_PLUGIN_LIBRARY_H

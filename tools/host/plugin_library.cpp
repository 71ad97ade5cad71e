/*
 * Loads a shared library and holds its handle with the two functions found in it. Load must
 * succeed before Init or Process is called, since both call through pointers that start out null.
 */
#include "host/plugin_library.h"

#include <dlfcn.h>

namespace pemko::host {

namespace {

std::string LastLoaderError() {
  // dlerror also clears the message, so it is read once, right after the failure.
  const char* message = dlerror();
  return message != nullptr ? message : "unknown error";
}

}  // namespace

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool PluginLibrary::Load(const std::string& path, std::string& error) {
  // RTLD_NOW makes unresolved symbols fail here rather than during a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = "cannot load library: " + LastLoaderError();
    return false;
  }
  // dlsym returns an object pointer; POSIX guarantees it converts to a function pointer.
  auto* init = reinterpret_cast<InitFunction>(dlsym(handle, "init"));
  auto* process = reinterpret_cast<ProcessFunction>(dlsym(handle, "process"));
  if (init == nullptr || process == nullptr) {
    error = "library '" + path + "' has no symbol '" + (init == nullptr ? "init" : "process") + "'";
    dlclose(handle);
    return false;
  }
  // Members change only now, so a failed Load leaves an earlier library usable.
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = handle;
  init_ = init;
  process_ = process;
  return true;
}

}  // namespace pemko::host

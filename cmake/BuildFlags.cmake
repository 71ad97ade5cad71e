# Options of our own targets: warnings, and the sanitizers when asked for. Every target of the
# project links pemko_build_flags privately, so nothing leaks into consumers.
add_library(pemko_build_flags INTERFACE)
target_compile_features(pemko_build_flags INTERFACE cxx_std_17)
target_compile_options(pemko_build_flags INTERFACE -Wall -Wextra -Wpedantic)

if(PEMKO_SANITIZE)
  set(_pemko_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
  target_compile_options(pemko_build_flags INTERFACE ${_pemko_sanitizers})
  target_link_options(pemko_build_flags INTERFACE ${_pemko_sanitizers})
endif()

if(PEMKO_SANITIZE_THREAD)
  if(PEMKO_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer does not combine with AddressSanitizer: choose one")
  endif()
  set(_pemko_thread_sanitizer -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(pemko_build_flags INTERFACE ${_pemko_thread_sanitizer})
  target_link_options(pemko_build_flags INTERFACE ${_pemko_thread_sanitizer})
endif()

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

# Fuzzing: every target of the project gets libFuzzer's coverage instrumentation and the two
# sanitizers, so that a finding anywhere in the library or the tools' readers stops the fuzzer.
if(PEMKO_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PEMKO_BUILD_FUZZ needs Clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(_pemko_fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined
                             -fno-omit-frame-pointer)
  target_compile_options(pemko_build_flags INTERFACE ${_pemko_fuzz_sanitizers}
                         -fsanitize=fuzzer-no-link)
  target_link_options(pemko_build_flags INTERFACE ${_pemko_fuzz_sanitizers})
endif()

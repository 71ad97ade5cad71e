# The library's fast kernels reproduce OpenCV calls bit for bit: the local-mean threshold
# (cvAdaptiveThreshold), the grey conversion (cvCvtColor), the code-image warp
# (cvWarpPerspective), the polygon approximation (cvApproxPoly), the closed contour length
# (cvArcLength) and the contour tracing (cvFindContours). Each is built and run here against the
# OpenCV found, with this compiler; the library uses a kernel only where its probe agrees, and
# the OpenCV call otherwise, so that another OpenCV or another compiler costs speed, not
# exactness. PEMKO_REFERENCE_KERNELS makes the library use every OpenCV call.
option(PEMKO_REFERENCE_KERNELS "Use OpenCV's calls instead of the library's fast kernels" OFF)

# pemko_probe_kernel(NAME SOURCES...): sets PEMKO_<NAME>_EXACT when the probe compiles and exits 0.
function(pemko_probe_kernel name)
  string(TOUPPER ${name} upper)
  set(result_var PEMKO_${upper}_EXACT)
  if(DEFINED ${result_var})
    return()
  endif()
  try_run(run_result compile_result
    ${CMAKE_BINARY_DIR}/kernel_probes/${name}
    SOURCES ${PROJECT_SOURCE_DIR}/cmake/kernel_probes/${name}.cpp ${ARGN}
    CMAKE_FLAGS
      "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/src;${PROJECT_SOURCE_DIR}/include;${PROJECT_SOURCE_DIR}/cmake/kernel_probes"
    COMPILE_DEFINITIONS -O2 -ffp-contract=off
    LINK_LIBRARIES opencv_core opencv_imgproc
    CXX_STANDARD 17
    COMPILE_OUTPUT_VARIABLE compile_output)
  if(compile_result AND run_result EQUAL 0)
    set(exact ON)
    message(STATUS "Fast kernel ${name}: exact against OpenCV ${OpenCV_VERSION}")
  elseif(compile_result)
    set(exact OFF)
    message(STATUS "Fast kernel ${name}: differs from OpenCV ${OpenCV_VERSION}, OpenCV's call used")
  else()
    set(exact OFF)
    message(STATUS "Fast kernel ${name}: does not build with this compiler, OpenCV's call used")
    file(WRITE ${CMAKE_BINARY_DIR}/kernel_probes/${name}.log "${compile_output}")
  endif()
  set(${result_var} ${exact} CACHE BOOL "The ${name} kernel gives OpenCV's result (probed)")
endfunction()

set(_pemko_src ${PROJECT_SOURCE_DIR}/src)
pemko_probe_kernel(threshold ${_pemko_src}/detector/candidates/local_mean_threshold.cpp)
pemko_probe_kernel(grey ${_pemko_src}/detector/candidates/grey_conversion.cpp)
pemko_probe_kernel(warp ${_pemko_src}/detector/decoding/code_image_warp.cpp)
pemko_probe_kernel(approximation ${_pemko_src}/geometry/polygon_approximation.cpp)
pemko_probe_kernel(arc_length ${_pemko_src}/detector/candidates/contour_bounds.cpp)
pemko_probe_kernel(contours ${_pemko_src}/detector/candidates/contour_tracing.cpp
                   ${_pemko_src}/detector/candidates/contour_bounds.cpp)

# PEMKO_FAST_<NAME>: the kernel the library calls.
foreach(_kernel THRESHOLD GREY WARP APPROXIMATION ARC_LENGTH CONTOURS)
  if(PEMKO_${_kernel}_EXACT AND NOT PEMKO_REFERENCE_KERNELS)
    set(PEMKO_FAST_${_kernel} ON)
  else()
    set(PEMKO_FAST_${_kernel} OFF)
  endif()
endforeach()

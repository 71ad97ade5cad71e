# Script mode: install, then build the two consumers both ways and run each on a rendered frame
# of markers 1, 4 and 6; with PYTHON, import the installed module and run the Python example.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(frame ${WORK_DIR}/frame.png)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# The examples print one line a marker: "... id N  ...".
function(expect_markers what)
  string(REGEX MATCHALL "id [0-9]+ " ids "${output}")
  list(SORT ids)
  if(NOT ids STREQUAL "${ARGN}")
    message(FATAL_ERROR "${what} printed\n${output}\ninstead of markers 1, 4 and 6")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(${WRITE_FRAME} ${frame})

set(three "id 1 ;id 4 ;id 6 ")
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
foreach(consumer consumer consumer_seed)
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${WORK_DIR}/cmake-build/${consumer}
      ${frame})
  expect_markers("${consumer} built with the CMake package" ${three})
endforeach()

find_program(PKG_CONFIG pkg-config REQUIRED)
find_program(CXX NAMES c++ g++ REQUIRED)
file(GLOB pc_dir ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir}
                ${PKG_CONFIG} --cflags --libs pemko
                OUTPUT_VARIABLE flags RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know pemko")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
foreach(source main seed_api)
  run(${CXX} -std=c++17 ${CONSUMER_DIR}/${source}.cpp -o ${WORK_DIR}/${source}-pc ${flags})
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${WORK_DIR}/${source}-pc ${frame})
  expect_markers("${source}.cpp built with pkg-config" ${three})
endforeach()

if(PYTHON)
  # No LD_LIBRARY_PATH: the installed module finds the installed library by itself.
  set(python_env ${CMAKE_COMMAND} -E env PYTHONPATH=${prefix}/${PYTHON_DIR})
  run(${python_env} ${PYTHON} -c "print(__import__('pemko').__version__)")
  if(NOT output MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+")
    message(FATAL_ERROR "the installed module printed '${output}' for its version")
  endif()
  # The frame twice as a video of numbered images; tracking keeps the markers in the second.
  file(COPY_FILE ${frame} ${WORK_DIR}/video-000.png)
  file(COPY_FILE ${frame} ${WORK_DIR}/video-001.png)
  run(${python_env} ${PYTHON} ${PYTHON_EXAMPLE} ${WORK_DIR}/video-%03d.png
      ${WORK_DIR}/overlay.avi)
  expect_markers("the Python example" "id 1 ;id 1 ;id 4 ;id 4 ;id 6 ;id 6 ")
  file(SIZE ${WORK_DIR}/overlay.avi overlay_size)
  if(overlay_size EQUAL 0)
    message(FATAL_ERROR "the Python example wrote an empty video")
  endif()
endif()

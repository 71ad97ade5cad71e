# Fails unless the shared library's dynamic symbol table defines nothing but the plug-in's entry
# points init and process and the C++ interface of namespace pemko, and all of these.
# Usage: cmake -DNM=... -DLIBRARY=... -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(required init process "pemko::Detector::DetectMarkers(void*, bool, bool)"
    "pemko::MarkerCodes" "bool pemko::LineByVectorsIntersection<float>(")
set(names "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  # "address type name": the name is everything after the second space. A function template's
  # name begins with its return type.
  string(REGEX REPLACE "^[0-9a-fA-F]* +[A-Za-z] +" "" name "${line}")
  if(NOT name MATCHES "^(init|process|(bool )?pemko::.*)$")
    message(SEND_ERROR "exported beyond the interface: ${name}")
  endif()
  string(APPEND names "${name}\n")
endforeach()
foreach(name IN LISTS required)
  string(FIND "${names}" "${name}" at)
  if(at LESS 0)
    message(SEND_ERROR "not exported: ${name}")
  endif()
endforeach()

# Fails unless target tevrtp offers a host exactly the public headers:
# - its build-tree folder holds the public headers and no other file;
# - each public header compiles alone against the target's include path,
#   under both spellings hosts use (<tevrtp/x.h> and "x.h");
# - each private header of the layers is not found on that path, so a
#   program, example, benchmark or host-layer file that includes one fails
#   to build.
# Run as: cmake -DCXX=... -DINCLUDES=a|b -DSTAGED=dir -DPUBLIC=x.h|y.h
#               -DPRIVATE=/abs/p.h|... -DWORK=dir -P check_public_headers.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var CXX INCLUDES STAGED PUBLIC PRIVATE WORK)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_public_headers: ${var} not given")
  endif()
endforeach()
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" public "${PUBLIC}")
string(REPLACE "|" ";" private "${PRIVATE}")
set(flags -std=c++17 -fsyntax-only)
foreach(dir IN LISTS includes)
  if(dir)
    list(APPEND flags -I${dir})
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(problems "")

file(GLOB present RELATIVE ${STAGED}/tevrtp LIST_DIRECTORIES true ${STAGED}/tevrtp/*)
foreach(name IN LISTS public)
  if(NOT name IN_LIST present)
    list(APPEND problems "public header not staged: ${name}")
  endif()
endforeach()
foreach(name IN LISTS present)
  if(NOT name IN_LIST public)
    list(APPEND problems "staged but not public: ${name}")
  endif()
endforeach()

# One translation unit that includes only <line>; sets ok and out.
function(compile_line stem line)
  file(WRITE ${WORK}/${stem}.cpp "${line}\nint main() { return 0; }\n")
  execute_process(COMMAND ${CXX} ${flags} ${WORK}/${stem}.cpp
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    set(ok TRUE PARENT_SCOPE)
  else()
    set(ok FALSE PARENT_SCOPE)
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(n 0)
foreach(name IN LISTS public)
  math(EXPR n "${n} + 1")
  foreach(line "#include <tevrtp/${name}>" "#include \"${name}\"")
    compile_line(public_${n} "${line}")
    if(NOT ok)
      list(APPEND problems "public header does not compile alone (${line}):\n${out}")
    endif()
  endforeach()
endforeach()

set(checked 0)
foreach(path IN LISTS private)
  get_filename_component(name ${path} NAME)
  if(name IN_LIST public)
    continue()
  endif()
  math(EXPR n "${n} + 1")
  compile_line(private_${n} "#include \"${name}\"")
  # Refused for the right reason: the file is not there, not that it is
  # there and fails to compile on its own.
  string(FIND "${out}" "${name}" named)
  if(ok OR named EQUAL -1 OR NOT out MATCHES "No such file|file not found")
    list(APPEND problems "private header reachable through tevrtp: ${path}\n${out}")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
  list(APPEND problems "no private header was tried")
endif()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH public n_public)
message(STATUS "tevrtp offers its ${n_public} public headers and none of ${checked} private ones")

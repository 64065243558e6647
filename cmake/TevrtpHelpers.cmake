# Helpers shared by every directory: compiler flags, layer libraries, tests.

function(tevrtp_apply_flags target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(TEVRTP_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  if(TEVRTP_SANITIZE)
    list(JOIN TEVRTP_SANITIZE "," _san)
    target_compile_options(${target} PRIVATE -fsanitize=${_san} -fno-omit-frame-pointer
      $<$<BOOL:$<FILTER:${TEVRTP_SANITIZE},INCLUDE,undefined>>:-fno-sanitize-recover=undefined>)
    target_link_options(${target} PRIVATE -fsanitize=${_san})
  endif()
endfunction()

# tevrtp_add_layer(<name> SOURCES ... [PUBLIC_HEADERS ...] [DEPS ...] [SYSTEM_LIBS ...])
# DEPS are other layers; SYSTEM_LIBS are outside libraries the shared library needs too.
# A static, position-independent library tevrtp_<name> built from <dir>.
# Its directory is on the include path of everything that links it; the
# headers named PUBLIC_HEADERS are installed under include/tevrtp.
function(tevrtp_add_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_HEADERS;DEPS;SYSTEM_LIBS" ${ARGN})
  add_library(tevrtp_${name} STATIC ${L_SOURCES})
  target_include_directories(tevrtp_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(tevrtp_${name} PUBLIC TEVRTP_BUILDING)
  target_link_libraries(tevrtp_${name} PUBLIC ${L_DEPS} ${L_SYSTEM_LIBS})
  set_target_properties(tevrtp_${name} PROPERTIES INTERFACE_SYSTEM_LIBS "${L_SYSTEM_LIBS}")
  tevrtp_apply_flags(tevrtp_${name})
  foreach(h IN LISTS L_PUBLIC_HEADERS)
    set_property(GLOBAL APPEND PROPERTY TEVRTP_PUBLIC_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/${h})
  endforeach()
  if(L_PUBLIC_HEADERS)
    set_property(GLOBAL APPEND PROPERTY TEVRTP_PUBLIC_INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()

# tevrtp_add_test(<name> SOURCES ... LIBS ...)
# A GoogleTest executable in the tests' bin directory, beside the capturing
# trace library, so that trace lines arrive through the real loading path.
function(tevrtp_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tevrtp_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEVRTP_TEST_BIN_DIR})
  add_dependencies(${name} tevrtp_trace_capture)
  # A test of tevrtp.dll finds it beside itself only once it has been copied
  # there (tests/windows), before its test list is read at build time.
  if(WIN32 AND "tevrtp" IN_LIST T_LIBS)
    add_dependencies(${name} tevrtp_dll_beside_tests)
  endif()
  tevrtp_apply_flags(${name})
  # g++ 12 at -O3 reports out-of-bounds copies inside std::vector::insert on
  # small vectors that do not happen (a known false positive of that
  # release); test code builds byte strings that way all the time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${TEVRTP_TEST_BIN_DIR}
    PROPERTIES LABELS "${T_LABELS}")
  # The ThreadSanitizer stage builds only these (target tevrtp_thread_tests).
  if("thread" IN_LIST T_LABELS)
    if(NOT TARGET tevrtp_thread_tests)
      add_custom_target(tevrtp_thread_tests)
    endif()
    add_dependencies(tevrtp_thread_tests ${name})
  endif()
endfunction()

# tevrtp_stage_public_headers(<dir>)
# Copies the headers the layers name PUBLIC_HEADERS into <dir>/tevrtp, the
# shape of the install tree's include directory, and removes any other file
# found there (a header no longer public must not linger). configure_file
# writes a copy only when its source changed, and an edited source makes
# the build configure again, so the copies follow the sources.
function(tevrtp_stage_public_headers dir)
  get_property(headers GLOBAL PROPERTY TEVRTP_PUBLIC_HEADERS)
  set(staged "")
  foreach(h IN LISTS headers)
    get_filename_component(name ${h} NAME)
    configure_file(${h} ${dir}/tevrtp/${name} COPYONLY)
    list(APPEND staged ${dir}/tevrtp/${name})
  endforeach()
  file(GLOB present LIST_DIRECTORIES true ${dir}/tevrtp/*)
  foreach(f IN LISTS present)
    if(NOT f IN_LIST staged)
      file(REMOVE_RECURSE ${f})
    endif()
  endforeach()
endfunction()

# tevrtp.dll for hosts of the Microsoft C++ ABI, when GCC (mingw) builds it:
# every member of the exported classes is exported under its MSVC name too
# (generated from the public headers by clang), the constructors through
# shims that return the object, and tevrtp.lib / tevrtp.def are made from
# the finished DLL's export table for MSVC linkers.
#
# Without clang, llvm-dlltool or Python the DLL is built without them, for
# mingw hosts only, and configuring says so.
find_program(TEVRTP_CLANGXX NAMES clang++ clang++-14)
find_program(TEVRTP_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
find_package(Python3 COMPONENTS Interpreter)

# The architecture decides the MSVC names (x86 and x64 decorate differently),
# the machine of the import library and the target the MSVC-ABI hosts are
# compiled for.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TEVRTP_WINDOWS_ARCH x86_64)
  set(TEVRTP_DLLTOOL_MACHINE i386:x86-64)
else()
  set(TEVRTP_WINDOWS_ARCH i686)
  set(TEVRTP_DLLTOOL_MACHINE i386)
endif()
set(TEVRTP_MSVC_TARGET ${TEVRTP_WINDOWS_ARCH}-pc-windows-msvc)

function(tevrtp_add_msvc_names target)
  if(NOT TEVRTP_CLANGXX OR NOT TEVRTP_DLLTOOL OR NOT Python3_Interpreter_FOUND)
    message(WARNING "tevrtp.dll is built for mingw hosts only: MSVC names need clang++, llvm-dlltool and python3")
    return()
  endif()
  get_property(headers GLOBAL PROPERTY TEVRTP_PUBLIC_HEADERS)
  get_property(dirs GLOBAL PROPERTY TEVRTP_PUBLIC_INCLUDE_DIRS)
  set(args "")
  foreach(d IN LISTS dirs)
    list(APPEND args --include ${d})
  endforeach()
  # The C++ and C headers GCC uses, without its own compiler headers (clang
  # brings its own stddef.h and intrinsics).
  foreach(d IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(NOT d MATCHES "/gcc/[^/]+/[^/]+/include(-fixed)?$")
      list(APPEND args --gnu-include ${d})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY TEVRTP_MSVC_NAMES ON)
  set(out ${CMAKE_BINARY_DIR}/msvc-names)
  set(script ${PROJECT_SOURCE_DIR}/cmake/msvc_aliases.py)
  add_custom_command(
    OUTPUT ${out}/msvc_aliases.def ${out}/msvc_constructors.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND Python3::Interpreter ${script} --clang ${TEVRTP_CLANGXX} --arch ${TEVRTP_WINDOWS_ARCH}
            --def ${out}/msvc_aliases.def --shims ${out}/msvc_constructors.cpp ${args} ${headers}
    DEPENDS ${script} ${headers}
    COMMENT "MSVC names of the exported members"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/msvc_aliases.def ${out}/msvc_constructors.cpp)
  # The shims are part of the DLL: the classes are its own, not imported.
  target_compile_definitions(${target} PRIVATE TEVRTP_BUILDING)

  set(lib_dir $<TARGET_FILE_DIR:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/msvc_import_library.sh ${CMAKE_OBJDUMP} ${TEVRTP_DLLTOOL}
            ${TEVRTP_DLLTOOL_MACHINE} $<TARGET_FILE:${target}> ${lib_dir}/tevrtp.def ${lib_dir}/tevrtp.lib
    BYPRODUCTS ${TEVRTP_LIB_DIR}/tevrtp.def ${TEVRTP_LIB_DIR}/tevrtp.lib
    VERBATIM)
  install(FILES ${TEVRTP_LIB_DIR}/tevrtp.lib ${TEVRTP_LIB_DIR}/tevrtp.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

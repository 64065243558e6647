# The export reader (cmake/TevrtpExports.cmake) against a header of the
# shapes that once fooled it: a bracket without its pair in a comment, an
# array parameter, a declaration outside the C block.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P check_export_reader.cmake
include(${SOURCE_DIR}/cmake/TevrtpExports.cmake)
file(MAKE_DIRECTORY ${WORK_DIR})
set(header ${WORK_DIR}/reader_case.h)
file(WRITE ${header} [=[
TEVRTP_API int TEVRTP_CALL OutsideTheBlock(void);
TEVRTP_C_BEGIN
// loss in [0, 1) only; out_count >= packets + 1
TEVRTP_API int TEVRTP_CALL AfterAnOpenBracket(double loss);
TEVRTP_API void TEVRTP_CALL WithAnArray(int values[4]);
/* a closing one ] alone */
TEVRTP_API const char* TEVRTP_CALL AfterACloseBracket(void);
TEVRTP_C_END
class TEVRTP_API ExportedClass {
};
]=])
tevrtp_exported_names("${header}" c_names classes)
set(expected "AfterAnOpenBracket;WithAnArray;AfterACloseBracket")
if(NOT "${c_names}" STREQUAL "${expected}" OR NOT "${classes}" STREQUAL "ExportedClass")
  message(FATAL_ERROR "export reader gave C names '${c_names}' and classes '${classes}', "
                      "expected '${expected}' and 'ExportedClass'")
endif()
message(STATUS "export reader: ${c_names}; ${classes}")

# The 32-bit Windows DLL KestrelDLL0712.dll and its import library.
#
# Exports: a module-definition file made at build time from the export table
# lists each stdcall function by its decorated name (Name@N) at its fixed
# ordinal; --kill-at exports it by the plain name. The import library is
# then remade by dlltool -k from the same file, since the one ld writes
# beside --kill-at loses the @N that C callers of a __stdcall declaration
# link against.
#
# Dependencies: -static puts libgcc, libstdc++, winpthread and zlib inside
# the DLL, so it needs nothing but Windows' own DLLs.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KESTREL_DEF_FILE ${PROJECT_BINARY_DIR}/KestrelDLL0712.def)
# --check: the build stops when the generated header or wrappers are older
# than the table, as the exports would then not match the compiled code.
add_custom_command(
  OUTPUT ${KESTREL_DEF_FILE}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_exports.py --check
          --def ${KESTREL_DEF_FILE}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_exports.py ${PROJECT_SOURCE_DIR}/src/frame/ExportTable.txt
          ${PROJECT_SOURCE_DIR}/src/frame/PublishedNames.txt
  COMMENT "Module definition file for KestrelDLL0712.dll"
  VERBATIM)
target_sources(KestrelDLL0712 PRIVATE ${KESTREL_DEF_FILE})

set_target_properties(KestrelDLL0712 PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
target_link_options(KestrelDLL0712 PRIVATE -static -Wl,--no-undefined -Wl,--kill-at)

if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES ${KESTREL_MINGW_PREFIX}-dlltool dlltool REQUIRED)
endif()
add_custom_command(
  TARGET KestrelDLL0712 POST_BUILD
  COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${KESTREL_DEF_FILE}
          --dllname $<TARGET_FILE_NAME:KestrelDLL0712>
          --output-lib $<TARGET_LINKER_FILE:KestrelDLL0712>
  COMMENT "Import library libKestrelDLL0712.dll.a (stdcall names)"
  VERBATIM)

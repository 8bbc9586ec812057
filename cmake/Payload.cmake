# The payload archives: a ZIP embedded as a stored byte string (see cmake/Embed.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Embed.cmake)

#   quillon_payload_object(NAME ZIP_FILE)
# makes an OBJECT library NAME that defines PayloadArchiveBytes: the 8-byte header, then
# ZIP_FILE, in a PE section of its own, ".payload", so that the uninstaller can be written as
# the program's own file with that section emptied (app/image/uninstaller_image.h). Link exactly
# one such library into a program that uses the payload.
function(quillon_payload_object name zip_file)
  add_library(${name} OBJECT)
  quillon_embed_file(${name} PayloadArchiveBytes ${zip_file} BYTESET SECTION .payload)
  quillon_check_archive(${name} ${zip_file})
endfunction()

#   quillon_make_zip(OUTPUT FILE ARGS ... DEPENDS ...)
# writes a ZIP deterministically with cmake/make_payload.py.
function(quillon_make_zip)
  cmake_parse_arguments(ZIP "" "OUTPUT" "ARGS;DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${ZIP_OUTPUT}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/make_payload.py
            --out ${ZIP_OUTPUT} ${ZIP_ARGS}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make_payload.py ${ZIP_DEPENDS}
    COMMENT "Writing ${ZIP_OUTPUT}"
    VERBATIM)
endfunction()

# A packager's archive that the installer would refuse fails the build, not the install: a
# native check built from the installer's own name check runs on every embedded archive.
find_program(QUILLON_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(QUILLON_ARCHIVE_CHECKER ${CMAKE_BINARY_DIR}/host/check_archive)
add_custom_command(OUTPUT ${QUILLON_ARCHIVE_CHECKER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${QUILLON_HOST_CXX} -std=c++17 -O2 -I${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/cmake/check_archive.cpp ${CMAKE_SOURCE_DIR}/app/system/entry_name.cpp
          -o ${QUILLON_ARCHIVE_CHECKER}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/check_archive.cpp ${CMAKE_SOURCE_DIR}/app/system/entry_name.cpp
          ${CMAKE_SOURCE_DIR}/app/system/entry_name.h
  COMMENT "Building the native archive check"
  VERBATIM)
add_custom_target(archive_checker DEPENDS ${QUILLON_ARCHIVE_CHECKER})

#   quillon_check_archive(TARGET ZIP_FILE)
# makes TARGET wait for a successful check of ZIP_FILE.
function(quillon_check_archive target zip_file)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.archive-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${QUILLON_ARCHIVE_CHECKER} ${zip_file}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${QUILLON_ARCHIVE_CHECKER} ${zip_file}
    COMMENT "Checking ${zip_file}"
    VERBATIM)
  add_custom_target(${target}_archive_checked DEPENDS ${stamp})
  add_dependencies(${target}_archive_checked archive_checker)
  add_dependencies(${target} ${target}_archive_checked)
endfunction()

# Compile and link settings shared by every target of the project.
#   quillon_options: warnings, GBK narrow literals, small and reproducible code.
add_library(quillon_options INTERFACE)
target_compile_features(quillon_options INTERFACE cxx_std_17)
target_compile_definitions(quillon_options INTERFACE
  WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800)
target_compile_options(quillon_options INTERFACE
  -Wall -Wextra
  $<$<COMPILE_LANGUAGE:C,CXX>:-fexec-charset=GBK>
  $<$<COMPILE_LANGUAGE:C,CXX>:-ffunction-sections>
  $<$<COMPILE_LANGUAGE:C,CXX>:-fdata-sections>
  # Absolute build paths never reach the binary.
  $<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>
  $<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>)
target_include_directories(quillon_options INTERFACE ${CMAKE_SOURCE_DIR})
target_link_options(quillon_options INTERFACE
  -static -Wl,--gc-sections -Wl,--no-insert-timestamp)

# Shipped programs are stripped; test programs keep their symbols for backtraces.
add_library(quillon_release_link INTERFACE)
target_link_options(quillon_release_link INTERFACE -s)

# Code of the shipped programs (not of the tests). Nothing in it throws or catches, and it
# runs on one thread, so it needs no unwind tables and no locked static initialisation.
# Most of it runs once per click or once per start and is compiled for size; the few
# sources whose loops carry the pixels and the extraction keep -O2 (cmake/HotCode.cmake).
add_library(quillon_product_code INTERFACE)
target_compile_options(quillon_product_code INTERFACE
  -fno-exceptions -fno-asynchronous-unwind-tables -fno-threadsafe-statics
  $<$<CONFIG:Release>:-Os>)

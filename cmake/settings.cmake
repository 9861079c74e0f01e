# The settings of every target of the project's own, given to each target alone: code the project
# builds from elsewhere (GoogleTest for a cross build) keeps its own.

# The hot path crosses small units in several libraries (the line source, the matchers, trimming,
# the writer); link-time optimisation lets the compiler inline across them.
include(CheckIPOSupported)
check_ipo_supported(RESULT quillon_ipo_supported OUTPUT quillon_ipo_output LANGUAGES CXX)

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:--as-needed" quillon_linker_has_as_needed)

# C++20, the warnings, the sanitizers and, for the fuzzer, coverage of every unit it runs; how
# an executable links; link-time optimisation.
function(quillon_settings target)
  target_compile_features(${target} PRIVATE cxx_std_20)
  # 64-bit file sizes and offsets on a 32-bit system too, so that the status of a file past 2 GiB
  # is read rather than failing (EOVERFLOW); a 64-bit system has them already, and the Windows
  # sources call the 64-bit functions by name.
  target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${QUILLON_WERROR}>:-Werror>)
  if(QUILLON_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
      -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(QUILLON_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  # How executables link. On Windows each is one self-contained executable: the C and C++
  # runtimes are linked in. Elsewhere a library it uses nothing of (the C++ runtime, which clang's
  # driver always names) is not recorded as needed: loading it would double the time a short list
  # takes.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" AND MINGW)
    target_link_options(${target} PRIVATE -static)
  elseif(type STREQUAL "EXECUTABLE" AND quillon_linker_has_as_needed)
    target_link_options(${target} PRIVATE LINKER:--as-needed)
  endif()
  if(quillon_ipo_supported AND NOT QUILLON_SANITIZE)
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON
                                               INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
  endif()
endfunction()

# The program's libraries and executables: the settings, and the usual hardening of a program
# that a distribution ships: fortified library calls (they need optimisation), a stack protector,
# a position-independent executable and full RELRO.
function(quillon_program_settings target)
  quillon_settings(${target})
  # WebAssembly (the web page's module) has neither a stack protector's guard nor RELRO.
  if(MINGW OR EMSCRIPTEN)
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fstack-protector-strong
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
    # Optimised, the programs call nothing of the C++ runtime; unoptimised (a Debug build), they
    # call a few of its functions, which are then linked in, so that they need the C library
    # alone in every build. The sanitizers bring their own runtimes.
    if(NOT QUILLON_SANITIZE)
      target_link_options(${target} PRIVATE
        $<$<NOT:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>>:-static-libstdc++ -static-libgcc>)
    endif()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  endif()
endfunction()

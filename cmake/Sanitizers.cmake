# The sanitizer build (make test-sanitized, which with clang makes the fuzz targets too) and the
# fuzzing build (make fuzz), each in a build folder of its own: every library, test and tool is
# instrumented, and the first fault stops.

if(VARNOK_SANITIZE)
  # g++ leaves float-cast-overflow out of "undefined"; an out-of-range cast is one of the faults wanted.
  set(sanitizers address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(APPEND sanitizers ",float-cast-overflow")
  endif()
  # Three checks cost half of this build's compile time: the dynamic type (vptr), null and alignment
  # at every member access. A freed or overrun object and a null dereference are AddressSanitizer's
  # to find, x86 reads misaligned data as it is, and the fuzzing build keeps all three.
  set(left_out -fno-sanitize=vptr,null,alignment)
  add_compile_options(-fsanitize=${sanitizers} ${left_out} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${sanitizers} ${left_out})
endif()

if(VARNOK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VARNOK_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # clang 14's function check cannot compile coroutines together with the fuzzer's coverage
  # ("Cannot represent a difference across sections"). With VARNOK_SANITIZE too (the sanitized
  # build that also makes the fuzz targets) the sanitizers are that build's, above; alone (make
  # fuzz) every other check stays on.
  if(VARNOK_SANITIZE)
    add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function)
  else()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                        -fno-sanitize-recover=all -fno-omit-frame-pointer -gline-tables-only)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

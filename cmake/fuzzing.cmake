# -DQV_FUZZ=ON: the libFuzzer targets in fuzz/, with AddressSanitizer and
# UndefinedBehaviorSanitizer. Every target of ours is built with the fuzzer's coverage
# instrumentation (on qv_build_flags; cmake/build_flags.cmake includes this file) so that
# the targets see which paths of the programs an input takes.
# Needs Clang, e.g. CC=clang-14 CXX=clang++-14.
option(QV_FUZZ "Build the libFuzzer targets in fuzz/ (Clang only)" OFF)
# With QV_FUZZ: also record source-based coverage, for llvm-cov reports of a corpus.
option(QV_FUZZ_COVERAGE "Add source-based coverage to the fuzz build" OFF)

if(QV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QV_FUZZ needs Clang (CC=clang-14 CXX=clang++-14), not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  target_compile_options(qv_build_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(qv_build_flags INTERFACE -fsanitize=address,undefined)
  if(QV_FUZZ_COVERAGE)
    target_compile_options(qv_build_flags INTERFACE -fprofile-instr-generate -fcoverage-mapping)
    target_link_options(qv_build_flags INTERFACE -fprofile-instr-generate)
  endif()
endif()

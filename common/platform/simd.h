#ifndef QV_COMMON_PLATFORM_SIMD_H_
#define QV_COMMON_PLATFORM_SIMD_H_

// Which fast paths the build compiles. QV_SSE2 is 1 where the compiler targets SSE2 (every
// x86-64 build) and the build has not asked for the scalar paths alone (-DQV_SIMD=OFF; the
// build's flags target defines QV_SIMD). Every fast path under `#if QV_SSE2` keeps a scalar
// twin that gives the same result: what other processors run, and what a QV_SIMD=OFF build
// compiles and tests.

#ifndef QV_SIMD
#error "QV_SIMD is not defined: the target must link qv_build_flags"
#endif

#if QV_SIMD && defined(__SSE2__)
#define QV_SSE2 1
#include <emmintrin.h>
#else
#define QV_SSE2 0
#endif

#endif  // QV_COMMON_PLATFORM_SIMD_H_

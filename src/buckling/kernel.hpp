// Inlining of the march's inner pieces.
#pragma once

// The integrator, the derivatives and the orthonormalisation are forced into
// the function that runs the march, so that they are compiled with that
// function's instruction set (the march exists in a baseline and an AVX2
// build, see FZ) and their loops over the four solution vectors can be fused.
#if defined(__GNUC__)
#define SEKCJA_ALWAYS_INLINE inline __attribute__((always_inline))
#define SEKCJA_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#else
#define SEKCJA_ALWAYS_INLINE inline
#define SEKCJA_ALWAYS_INLINE_LAMBDA
#endif

// Loops in which every element is computed on its own (or in fixed interleaved partial sums) are
// built once per vector unit and the widest the processor has is picked when the library loads:
// wider vectors, the very same operations, so the same results to the bit.
#pragma once

// ThreadSanitizer's runtime is not up yet when the loader runs the clones' resolvers: one build.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define CORVANE_WIDE_LOOP __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define CORVANE_WIDE_LOOP
#endif

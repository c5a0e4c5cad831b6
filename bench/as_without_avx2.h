// Forced into every file of a build (-include) that measures the program as it runs on an
// x86-64 without AVX2 and FMA: each run-time choice of instructions finds none but the plain
// x86-64 ones, in this commit and in the earlier one it is measured against alike.
#pragma once
#define __builtin_cpu_supports(feature) 0

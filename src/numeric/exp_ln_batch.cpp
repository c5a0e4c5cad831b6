// Exp and Ln over a batch of arguments, in passes of up to kChunk: per argument, the entry
// test, the reduction and the table rows, scalar as the scalar path makes them (integer
// work); the double-double part several lanes at a time, and with it the rounding test of
// the usual results in every set of lanes but the scalar one; per argument again, the result,
// written as its bits, and the scalar rounding test and the accurate path for every lane
// the lanes' test leaves. The arguments that the entry test refuses (special or rare) go
// whole to the scalar Exp and Ln. Every lane runs the scalar path's own expression
// (ExpOfTerms, LnOfTerms, and RoundFastInline's operations: the same operations in the same
// order, each rounded alike), so its pair and its rounding are the scalar ones bit for bit
// and the results and the flags are those of the scalar calls.

#include "numeric/exp_ln_batch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "numeric/exp_fast.h"
#include "numeric/exp_ln.h"
#include "numeric/exp_ln_lane_rounding.h"
#include "numeric/exp_ln_lanes.h"
#include "numeric/exp_ln_steps.h"
#include "numeric/ln_fast.h"

namespace tessaline {

namespace exp_ln {

namespace {

constexpr int kChunk = 32;  // arguments per pass; a multiple of every lane count

// What differs between the two functions.
struct ExpSteps {
  template <class V>
  using Terms = ExpTerms<V>;
  using Fast = Scaled;
  static bool Entry(ExtendedBits b, Unpacked& u) { return ExpEntry(b, u); }
  static Extended Whole(const Extended& x) { return ExpAt(x); }
  static constexpr int kErrorBits = kExpErrorBits;
  // A result's sign put into its exponent field, from its pair's hi (vectors by reference:
  // a 32-byte one is passed otherwise with AVX than without).
  template <class U, class V>
  static void AddSign(U&, const V&) {}  // e^x > 0
  // The reduced argument's terms, given to put as the scalar path makes them, and the power
  // of two.
  template <class Put>
  static int Reduce(const Unpacked& u, Put&& put) {
    return exp_fast::ReduceInto(u, put);
  }
  template <class P, class V>
  static DoubleDoubleOf<V> Value(const ExpTerms<V>& t) {
    return ExpOfTerms<P>(t);
  }
  static Scaled FastOf(const DoubleDouble& v, int exponent) { return {v, exponent}; }
  static void Result(const Unpacked& u, const Scaled& v, Extended& out, std::size_t& accurate) {
    const Rounded r = RoundFastInline(v, kErrorBits);
    accurate += !r.decided;
    if (r.decided && !r.overflow)
      SetBitsAt(out, {r.significand, static_cast<std::uint16_t>(r.exponent_field)});
    else
      out = ExpResult<false>(u, v, r);
  }
};

struct LnSteps {
  template <class V>
  using Terms = LnTerms<V>;
  using Fast = DoubleDouble;
  static bool Entry(ExtendedBits b, Unpacked& u) { return LnEntry(b, u); }
  static Extended Whole(const Extended& x) { return LnAt(x); }
  static constexpr int kErrorBits = kLnErrorBits;
  // ln x has the sign of its pair's hi (negative exactly when x < 1).
  template <class U, class V>
  static void AddSign(U& field, const V& hi) {
    field |= ((U)hi >> 48) & kSignBit;
  }
  template <class Put>
  static int Reduce(const Unpacked& u, Put&& put) {
    ln_fast::ReduceInto(u, put);
    return 0;
  }
  template <class P, class V>
  static DoubleDoubleOf<V> Value(const LnTerms<V>& t) {
    return LnOfTerms<P>(t);
  }
  static DoubleDouble FastOf(const DoubleDouble& v, int) { return v; }
  static void Result(const Unpacked& u, const DoubleDouble& v, Extended& out,
                     std::size_t& accurate) {
    const Rounded r = RoundFastInline({v, 0}, kErrorBits);
    accurate += !r.decided;
    if (r.decided)
      SetBitsAt(out, {r.significand,
                      static_cast<std::uint16_t>((u.e < 0 ? kSignBit : 0) | r.exponent_field)});
    else
      out = LnResult<false>(u, v, r);
  }
};

// The arguments of one pass through the lanes. Their terms are kept member by member, row k
// holding the k-th member of every argument's terms, so that the lanes load several
// arguments' at once; the lanes' values come back in hi and lo, and the results that the
// lanes' rounding test decides in decided and result, each result's 16 bytes as the
// significand and the word of its sign and exponent (the padding zero).
template <class F>
struct Chunk {
  static constexpr auto kMembers = F::template Terms<double>::Members();
  static constexpr int kRows = static_cast<int>(kMembers.size());
  using Rows = std::make_index_sequence<kRows>;

  alignas(32) double terms[kRows][kChunk];
  alignas(32) double hi[kChunk];
  alignas(32) double lo[kChunk];
  alignas(32) std::int64_t exponent[kChunk];
  alignas(32) std::uint64_t decided[kChunk];
  alignas(32) std::uint64_t result[kChunk][2];
  std::size_t place[kChunk];  // the argument's index in the batch
  int count = 0;

  // Adds u as the argument at place j; the caller keeps the count.
  void Add(int j, const Unpacked& u, std::size_t where) {
    // Each term straight from its register into its member's row: gathered first in a struct
    // of terms, they were packed in 16-byte registers and taken apart through memory.
    exponent[j] = F::Reduce(u, [&](auto... term) {
      static_assert(sizeof...(term) == kRows);
      int k = 0;
      ((terms[k++][j] = term), ...);
    });
    place[j] = where;
  }

  typename F::Fast FastValue(int j) const { return F::FastOf({hi[j], lo[j]}, exponent[j]); }
};

// The lanes' results as 16-byte results, lane after lane: each lane's significand and then
// its word of sign and exponent.
template <class U>
void StoreResults(std::uint64_t (*to)[2], const U& significand, const U& top) {
  if constexpr (sizeof(U) == 16) {
    const U first = __builtin_shufflevector(significand, top, 0, 2);
    const U second = __builtin_shufflevector(significand, top, 1, 3);
    std::memcpy(to[0], &first, 16);
    std::memcpy(to[1], &second, 16);
  } else {
    static_assert(sizeof(U) == 32);
    const U first = __builtin_shufflevector(significand, top, 0, 4, 1, 5);
    const U second = __builtin_shufflevector(significand, top, 2, 6, 3, 7);
    std::memcpy(to[0], &first, 32);
    std::memcpy(to[2], &second, 32);
  }
}

// A lane's result into its place: where Extended is the x87's long double its 16 bytes are
// those of the result, padding zero included (SetBitsAt's), copied whole.
inline void SetResultAt(Extended& x, const std::uint64_t (&result)[2]) {
  if constexpr (kX87HoldsTheResult)
    std::memcpy(&x, result, sizeof(Extended));
  else
    SetBitsAt(x, {result[0], static_cast<std::uint16_t>(result[1])});
}

// The double-double part of a chunk in the lanes L, and the rounding test of the usual
// results where L has integer lanes (every set but the scalar one).
template <class F, class L>
void Evaluate(Chunk<F>& c) {
  using V = typename L::Value;
  using Terms = typename F::template Terms<V>;
  constexpr auto kMembers = Terms::Members();
  constexpr int kRows = Chunk<F>::kRows;
  // The lanes past the last argument compute on zeros, which raise no flag: their exponents
  // too, which the rounding test takes into doubles and compares.
  for (int j = c.count; j % L::kCount != 0; ++j) {
    for (int k = 0; k < kRows; ++k) c.terms[k][j] = 0.0;
    c.exponent[j] = 0;
  }
  for (int j = 0; j < c.count; j += L::kCount) {
    Terms in;
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      (L::Load(in.*kMembers[k], &c.terms[k][j]), ...);
    }(typename Chunk<F>::Rows{});
    const DoubleDoubleOf<V> v = F::template Value<typename L::Product>(in);
    L::Store(&c.hi[j], v.hi);
    L::Store(&c.lo[j], v.lo);
    if constexpr (std::is_void_v<typename L::Int>) {
      for (int k = 0; k < L::kCount; ++k) c.decided[j + k] = 0;
    } else {
      typename L::Int exponent;
      L::Load(exponent, &c.exponent[j]);
      auto r = RoundInLanes<typename L::Bits>(v, exponent, F::kErrorBits);
      F::AddSign(r.exponent_field, v.hi);
      L::Store(&c.decided[j], r.decided);
      StoreResults(&c.result[j], r.significand, r.exponent_field);
    }
  }
}

// The entries, one for each set and function. Each is compiled as one function (flatten),
// into which everything it calls inlines, compiled with its instructions. AVX2 is named only
// by the attribute of the AVX2 entries and of the functions of their lanes: the inline
// functions they call carry none, so any copy of one that the compiler emits apart, which
// common code may link to, is compiled for the processor of the whole build.
template <class F>
using Entry = void (*)(Chunk<F>&);

template <class F>
[[gnu::flatten]] void OnScalar(Chunk<F>& c) {
  Evaluate<F, ScalarLanes>(c);
}

#if defined(__x86_64__)
template <class F>
[[gnu::flatten]] void OnSse2(Chunk<F>& c) {
  Evaluate<F, Sse2Lanes>(c);
}

template <class F>
TESSALINE_TARGET_AVX2 [[gnu::flatten]] void OnAvx2(Chunk<F>& c) {
  Evaluate<F, Avx2Lanes>(c);
}
#endif

#if defined(__aarch64__)
template <class F>
[[gnu::flatten]] void OnNeon(Chunk<F>& c) {
  Evaluate<F, NeonLanes>(c);
}
#endif

template <class F>
Entry<F> EntryOf(LaneSet set) {
  switch (set) {
#if defined(__x86_64__)
    case LaneSet::Sse2: return OnSse2<F>;
    case LaneSet::Avx2: return OnAvx2<F>;
#endif
#if defined(__aarch64__)
    case LaneSet::Neon: return OnNeon<F>;
#endif
    default: return OnScalar<F>;
  }
}

template <class F>
Entry<F> CheckedEntryOf(LaneSet set) {
  if (!CanRun(set)) throw std::invalid_argument(std::string("no ") + NameOf(set) + " here");
  return EntryOf<F>(set);
}

template <class F>
Entry<F> ChosenEntry() {
  static const Entry<F> entry = EntryOf<F>(ChosenLaneSet());
  return entry;
}

// The result of argument i: in out[i], or where out[i] points.
inline Extended& ResultOf(std::span<Extended> out, std::size_t i) { return out[i]; }
inline Extended& ResultOf(std::span<Extended* const> out, std::size_t i) { return *out[i]; }

template <class F, class Out>
[[gnu::flatten]] BatchRoutes Batch(Entry<F> evaluate, std::span<const Extended> x, Out out) {
  BatchRoutes routes;
  std::size_t accurate = 0;  // apart from routes, so that it stays in a register
  Chunk<F> c;
  for (std::size_t start = 0; start < x.size(); start += kChunk) {
    const std::size_t end = std::min(x.size(), start + kChunk);
    int count = 0;  // in a register: the chunk's member would be stored at every argument
    for (std::size_t i = start; i < end; ++i) {
      Unpacked u;
      if (F::Entry(BitsAt(x[i]), u))
        c.Add(count++, u, i);
      else
        ResultOf(out, i) = F::Whole(x[i]);
    }
    c.count = count;
    routes.whole += end - start - count;
    routes.lanes += count;
    evaluate(c);
    // count, not c.count, which each result's store might overwrite for all the compiler knows
    for (int j = 0; j < count; ++j) {
      const std::size_t i = c.place[j];
      if (c.decided[j]) {
        SetResultAt(ResultOf(out, i), c.result[j]);
      } else {
        // Rare: the argument unpacked again rather than kept for every lane.
        Unpacked u;
        F::Entry(BitsAt(x[i]), u);
        F::Result(u, c.FastValue(j), ResultOf(out, i), accurate);
      }
    }
  }
  routes.accurate = accurate;
  return routes;
}

template <class F>
void FastValues(Entry<F> evaluate, std::span<const Unpacked> x,
                std::span<typename F::Fast> out) {
  Chunk<F> c;
  for (std::size_t start = 0; start < x.size(); start += kChunk) {
    const std::size_t end = std::min(x.size(), start + kChunk);
    c.count = 0;
    for (std::size_t i = start; i < end; ++i) c.Add(c.count++, x[i], i);
    evaluate(c);
    for (int j = 0; j < c.count; ++j) out[c.place[j]] = c.FastValue(j);
  }
}

}  // namespace

const char* NameOf(LaneSet set) {
  switch (set) {
    case LaneSet::Scalar: return "Scalar";
    case LaneSet::Sse2: return "Sse2";
    case LaneSet::Avx2: return "Avx2";
    case LaneSet::Neon: return "Neon";
  }
  return "?";
}

bool CanRun(LaneSet set) {
  switch (set) {
    case LaneSet::Scalar: return true;
#if defined(__x86_64__)
    case LaneSet::Sse2: return true;  // in every x86-64
    case LaneSet::Avx2: {
      static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
      }();
      return has;
    }
#endif
#if defined(__aarch64__)
    case LaneSet::Neon: return true;  // in every ARMv8-A processor
#endif
    default: return false;
  }
}

LaneSet ChosenLaneSet() {
  // TESSALINE_LANES names another set this processor runs, so that a benchmark or a test
  // can take a narrower one natively (an x86-64 without AVX2 is Sse2).
  if (const char* name = std::getenv("TESSALINE_LANES"))
    for (LaneSet set : kLaneSets)
      if (std::strcmp(name, NameOf(set)) == 0 && CanRun(set)) return set;
  for (LaneSet set : {LaneSet::Avx2, LaneSet::Neon, LaneSet::Sse2})
    if (CanRun(set)) return set;
  return LaneSet::Scalar;
}

BatchRoutes ExpBatchOn(LaneSet set, std::span<const Extended> x, std::span<Extended> out) {
  return Batch<ExpSteps>(CheckedEntryOf<ExpSteps>(set), x, out);
}

BatchRoutes LnBatchOn(LaneSet set, std::span<const Extended> x, std::span<Extended> out) {
  return Batch<LnSteps>(CheckedEntryOf<LnSteps>(set), x, out);
}

void ExpFastOn(LaneSet set, std::span<const Unpacked> x, std::span<Scaled> out) {
  FastValues<ExpSteps>(CheckedEntryOf<ExpSteps>(set), x, out);
}

void LnFastOn(LaneSet set, std::span<const Unpacked> x, std::span<DoubleDouble> out) {
  FastValues<LnSteps>(CheckedEntryOf<LnSteps>(set), x, out);
}

}  // namespace exp_ln

void ExpBatch(std::span<const Extended> x, std::span<Extended> out) {
  exp_ln::Batch<exp_ln::ExpSteps>(exp_ln::ChosenEntry<exp_ln::ExpSteps>(), x, out);
}

void LnBatch(std::span<const Extended> x, std::span<Extended> out) {
  exp_ln::Batch<exp_ln::LnSteps>(exp_ln::ChosenEntry<exp_ln::LnSteps>(), x, out);
}

void ExpBatch(std::span<const Extended> x, std::span<Extended* const> out) {
  exp_ln::Batch<exp_ln::ExpSteps>(exp_ln::ChosenEntry<exp_ln::ExpSteps>(), x, out);
}

void LnBatch(std::span<const Extended> x, std::span<Extended* const> out) {
  exp_ln::Batch<exp_ln::LnSteps>(exp_ln::ChosenEntry<exp_ln::LnSteps>(), x, out);
}

}  // namespace tessaline

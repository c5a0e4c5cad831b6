// Writes src/model/exp_ln_tables.cpp: the constants of Exp and Ln, each rounded from MPFR's
// value at 400 bits. Development only; the core never links MPFR.
//   g++ -std=c++20 -O2 scripts/exp_ln_tables.cpp -lmpfr -lgmp -o /tmp/exp_ln_tables
//   /tmp/exp_ln_tables > src/model/exp_ln_tables.cpp

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr mpfr_prec_t kPrecision = 400;

struct Big {
  mpfr_t v;
  Big() { mpfr_init2(v, kPrecision); }
  ~Big() { mpfr_clear(v); }
};

// v as hi + lo, both to nearest.
// v as hi + lo, both to nearest; the zero of ln 1 as +0.
void Split(const Big& v, double& hi, double& lo) {
  Big rest;
  hi = mpfr_get_d(v.v, MPFR_RNDN) + 0.0;
  mpfr_sub_d(rest.v, v.v, hi, MPFR_RNDN);
  lo = mpfr_get_d(rest.v, MPFR_RNDN) + 0.0;
}

// v rounded to a double of at most `bits` significant bits, and the rest of v.
double Leading(const Big& v, int bits, Big& rest) {
  mpfr_t t;
  mpfr_init2(t, bits);
  mpfr_set(t, v.v, MPFR_RNDN);
  const double d = mpfr_get_d(t, MPFR_RNDN);
  mpfr_clear(t);
  mpfr_sub_d(rest.v, v.v, d, MPFR_RNDN);
  return d;
}

void PrintPair(double hi, double lo, bool last) {
  std::printf("    {%a, %a}%s\n", hi, lo, last ? "" : ",");
}

// floor(v * 2^shift) as a 256-bit integer, least significant limb first.
void Limbs(const Big& v, int shift, std::uint64_t limb[4]) {
  Big t;
  mpfr_mul_2si(t.v, v.v, shift, MPFR_RNDN);
  mpfr_floor(t.v, t.v);
  for (int i = 0; i < 4; ++i) {
    Big q;
    mpfr_div_2si(q.v, t.v, 64 * i, MPFR_RNDN);
    mpfr_floor(q.v, q.v);
    Big r;
    mpfr_div_2si(r.v, q.v, 64, MPFR_RNDN);
    mpfr_floor(r.v, r.v);
    mpfr_mul_2si(r.v, r.v, 64, MPFR_RNDN);
    mpfr_sub(q.v, q.v, r.v, MPFR_RNDN);
    limb[i] = mpfr_get_ui(q.v, MPFR_RNDN);
  }
}

}  // namespace

int main() {
  std::printf(
      "// Written by scripts/exp_ln_tables.cpp from MPFR's values; do not edit by hand.\n\n"
      "#include \"model/exp_ln_tables.h\"\n\nnamespace tessaline::exp_ln {\n\n");

  Big ln2;
  mpfr_const_log2(ln2.v, MPFR_RNDN);

  // Exp: the step ln2 / 2^14 of the reduction, fixed point.
  {
    Big step, scaled, rest;
    mpfr_div_2si(step.v, ln2.v, 14, MPFR_RNDN);
    mpfr_mul_2si(scaled.v, step.v, 112, MPFR_RNDN);
    mpfr_floor(rest.v, scaled.v);
    // rest < 2^98: split into two 64-bit halves.
    Big top, bottom, frac;
    mpfr_div_2si(top.v, rest.v, 64, MPFR_RNDN);
    mpfr_floor(top.v, top.v);
    mpfr_mul_2si(bottom.v, top.v, 64, MPFR_RNDN);
    mpfr_sub(bottom.v, rest.v, bottom.v, MPFR_RNDN);
    mpfr_sub(frac.v, scaled.v, rest.v, MPFR_RNDN);
    mpfr_mul_2si(frac.v, frac.v, 64, MPFR_RNDN);
    mpfr_floor(frac.v, frac.v);
    std::printf("const ExpStep kExpStep = {0x%lxu, 0x%lxu, 0x%lxu};\n\n",
                (unsigned long)mpfr_get_ui(top.v, MPFR_RNDN),
                (unsigned long)mpfr_get_ui(bottom.v, MPFR_RNDN),
                (unsigned long)mpfr_get_ui(frac.v, MPFR_RNDN));
    Big inverse;
    mpfr_ui_div(inverse.v, 1, step.v, MPFR_RNDN);
    Big fixed;
    mpfr_mul_2si(fixed.v, inverse.v, 49, MPFR_RNDN);
    mpfr_floor(fixed.v, fixed.v);
    std::printf("const std::uint64_t kExpStepsPerUnit = 0x%lxu;\n\n",
                (unsigned long)mpfr_get_ui(fixed.v, MPFR_RNDN));
  }

  // Exp: 2^(i/128) and 2^(i/16384).
  for (int level = 0; level < 2; ++level) {
    std::printf("const DoubleDouble %s[128] = {\n", level == 0 ? "kExp2Coarse" : "kExp2Fine");
    for (int i = 0; i < 128; ++i) {
      Big v;
      mpfr_set_si(v.v, i, MPFR_RNDN);
      mpfr_div_2si(v.v, v.v, level == 0 ? 7 : 14, MPFR_RNDN);
      mpfr_exp2(v.v, v.v, MPFR_RNDN);
      double hi, lo;
      Split(v, hi, lo);
      PrintPair(hi, lo, i == 127);
    }
    std::printf("};\n\n");
  }

  // Ln: ln 2 in three parts, the first with 38 bits so that e * it is exact for |e| < 2^15.
  {
    Big rest1, rest2;
    const double a = Leading(ln2, 38, rest1);
    const double b = Leading(rest1, 53, rest2);
    const double c = mpfr_get_d(rest2.v, MPFR_RNDN);
    std::printf("const double kLn2Parts[3] = {%a, %a, %a};\n\n", a, b, c);
  }

  // Ln, first reduction: m in [1 + i/128, 1 + (i+1)/128), c ~ 1/m or 2/m with 9 bits after
  // the point; exactly 1 at both ends, where x is near a power of 2.
  {
    std::printf("const LnCoarse kLnCoarse[128] = {\n");
    double worst = 0;
    for (int i = 0; i < 128; ++i) {
      const bool up = i >= 53;
      const double mid = 1.0 + (i + 0.5) / 128.0;
      long c = std::lround(512.0 * (up ? 2.0 : 1.0) / mid);
      if (i == 0 || i == 127) c = 512;
      for (double m : {1.0 + i / 128.0, 1.0 + (i + 1) / 128.0}) {
        const double r = m / (up ? 2.0 : 1.0) * c / 512.0 - 1.0;
        if (std::fabs(r) > worst) worst = std::fabs(r);
      }
      Big v;
      mpfr_set_si(v.v, c, MPFR_RNDN);
      mpfr_div_2si(v.v, v.v, 9, MPFR_RNDN);
      mpfr_log(v.v, v.v, MPFR_RNDN);
      mpfr_neg(v.v, v.v, MPFR_RNDN);
      double hi, lo;
      Split(v, hi, lo);
      // m c1 = m (c1 / 2) 2: with 10 bits after the point, every row scales alike.
      std::printf("    {%ld, %d, {%a, %a}}%s\n", up ? c : 2 * c, up ? 1 : 0, hi, lo,
                  i == 127 ? "" : ",");
    }
    std::printf("};\n\n");
    if (worst * 16384 > 128.5) {
      std::fprintf(stderr, "first reduction leaves %g, beyond the second table\n", worst);
      return 1;
    }
    std::fprintf(stderr, "|m c1 - 1| <= %.6g (2^%.3f)\n", worst, std::log2(worst));
  }

  // Ln, second reduction: c ~ 1/(1 + j 2^-14) with 20 bits after the point, j in [-128, 128].
  {
    std::printf("const LnFine kLnFine[257] = {\n");
    double worst = 0;
    for (int j = -128; j <= 128; ++j) {
      const long c = std::lround(1048576.0 / (1.0 + j / 16384.0));
      for (double r : {(j - 0.5) / 16384.0, (j + 0.5) / 16384.0}) {
        const double r2 = (1.0 + r) * c / 1048576.0 - 1.0;
        if (std::fabs(r2) > worst) worst = std::fabs(r2);
      }
      Big v;
      mpfr_set_si(v.v, c, MPFR_RNDN);
      mpfr_div_2si(v.v, v.v, 20, MPFR_RNDN);
      mpfr_log(v.v, v.v, MPFR_RNDN);
      mpfr_neg(v.v, v.v, MPFR_RNDN);
      double hi, lo;
      Split(v, hi, lo);
      std::printf("    {%ld, {%a, %a}}%s\n", c, hi, lo, j == 128 ? "" : ",");
    }
    std::printf("};\n\n");
    std::fprintf(stderr, "|(1 + r1) c2 - 1| <= %.6g (2^%.3f)\n", worst, std::log2(worst));
  }

  // 1/3 as a pair, for the log1p polynomial.
  {
    Big third;
    mpfr_set_ui(third.v, 1, MPFR_RNDN);
    mpfr_div_ui(third.v, third.v, 3, MPFR_RNDN);
    double hi, lo;
    Split(third, hi, lo);
    std::printf("const DoubleDouble kThird = {%a, %a};\n\n", hi, lo);
  }

  // The accurate path: ln 2 in 256-bit fixed point with 240 fraction bits.
  {
    std::uint64_t limb[4];
    Limbs(ln2, 240, limb);
    std::printf("const Wide kLn2Wide = {\n    {0x%016lxu, 0x%016lxu, 0x%016lxu, 0x%016lxu}};\n\n",
                (unsigned long)limb[0], (unsigned long)limb[1], (unsigned long)limb[2],
                (unsigned long)limb[3]);
  }

  std::printf("}  // namespace tessaline::exp_ln\n");
  return 0;
}

/*
 * Turns PDF colour values into packed RGB. TPDFFunction::Make builds a sampled, exponential,
 * stitching or calculator function from a function dictionary or stream. TColorSpaces parses a
 * colour space object once into a TSpace tree and caches it by object address. Convert walks that
 * tree, running tint functions and index lookups until it reaches a device space whose values
 * become bytes. Inputs are clipped to Domain and outputs to Range, and depth limits bound the
 * recursion of both parsing and conversion.
 */
#include "render/ColorSpaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Limits.h"

namespace kestrel {

namespace {

// Follows references for the array and for each item. A non-finite item becomes 0, and any
// non-numeric item makes the whole call false, with out holding only the numbers read before it.
bool NumbersOf(TResolver& r, TPDFObject* value, std::vector<double>& out) {
  const TPDFObject* v = r.Follow(value);
  const TPDFArray* a = v ? v->AsArray() : nullptr;
  out.clear();
  if (!a) return false;
  for (TPDFObject* item : a->Items()) {
    const TPDFObject* n = r.Follow(item);
    if (!n || !n->AsNumeric()) return false;
    const double d = n->AsNumeric()->Value();
    out.push_back(std::isfinite(d) ? d : 0);
  }
  return true;
}

// Returns otherwise when the key is missing, is not a number or is not finite, so callers always
// get a usable value.
double NumberOf(TResolver& r, const TPDFDictionary& d, std::string_view key, double otherwise) {
  const TPDFObject* n = r.Follow(d.GetValue(key));
  if (!n || !n->AsNumeric() || !std::isfinite(n->AsNumeric()->Value())) return otherwise;
  return n->AsNumeric()->Value();
}

constexpr double kPi = 3.14159265358979323846;

// Keeps v within [lo, hi]; when lo > hi the result is lo.
double Clip(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

// Domain and Range hold min/max pairs, so Inputs and Outputs are half their lengths, and an odd
// trailing value is not counted.
struct TFunctionBase : TPDFFunction {
  std::vector<double> Domain, Range;
  std::size_t Inputs() const { return Domain.size() / 2; }
  std::size_t Outputs() const { return Range.size() / 2; }
  // Only outputs that have a Range pair are clipped; extra outputs pass through unchanged.
  void ClipOut(std::vector<double>& out) const {
    for (std::size_t i = 0; i < out.size() && 2 * i + 1 < Range.size(); ++i)
      out[i] = Clip(out[i], Range[2 * i], Range[2 * i + 1]);
  }
};

// A table of samples on an m-dimensional grid with Size[j] points along input j. Each grid point
// stores Outputs() values of Bits bits each, packed high bit first.
struct TSampled final : TFunctionBase {
  std::vector<double> Size, Encode, Decode;
  int Bits = 8;
  std::string Data;
  bool Evaluate(const std::vector<double>& in, std::vector<double>& out) const override {
    const std::size_t m = Inputs(), n = Outputs();
    uint64_t index = 0, stride = 1;
    for (std::size_t j = 0; j < m; ++j) {
      const double x = Clip(j < in.size() ? in[j] : 0, Domain[2 * j], Domain[2 * j + 1]);
      const double d0 = Domain[2 * j], d1 = Domain[2 * j + 1];
      // Maps x linearly from its Domain pair onto its Encode pair, and a zero-width domain uses
      // the Encode start. For example, Domain 0..1 and Encode 0..9 with x = 0.5 give e = 4.5,
      // which llround takes to grid point 5.
      double e = d1 == d0 ? Encode[2 * j]
                          : Encode[2 * j] + (x - d0) * (Encode[2 * j + 1] - Encode[2 * j]) / (d1 - d0);
      e = Clip(e, 0, Size[j] - 1);
      // The first input varies fastest: with Size 4 by 3, grid point (2, 1) has index 2 + 1*4 = 6.
      index += static_cast<uint64_t>(std::llround(e)) * stride;
      stride *= static_cast<uint64_t>(Size[j]);
    }
    out.assign(n, 0);
    const double maxSample = std::ldexp(1.0, Bits) - 1;
    for (std::size_t i = 0; i < n; ++i) {
      // Samples are stored point after point, each point holding all n outputs, so output i of a
      // point starts at bit (index*n + i)*Bits. With 8 bits, n = 3 and index 6, output 1 starts at
      // bit 152, which is byte 19.
      const uint64_t bit = (index * n + i) * static_cast<uint64_t>(Bits);
      uint64_t v = 0;
      for (int b = 0; b < Bits; ++b) {
        const uint64_t at = bit + static_cast<uint64_t>(b);
        const uint64_t byte = at / 8;
        // Bits past the end of Data read as zero rather than failing.
        const int set = byte < Data.size() ? (static_cast<uint8_t>(Data[byte]) >> (7 - at % 8)) & 1 : 0;
        v = (v << 1) | static_cast<uint64_t>(set);
      }
      // A raw sample v in 0..2^Bits-1 maps linearly onto its Decode pair: with 8 bits and Decode
      // 0..1, v = 51 gives 0.2.
      out[i] = Decode[2 * i] + static_cast<double>(v) * (Decode[2 * i + 1] - Decode[2 * i]) / maxSample;
    }
    ClipOut(out);
    return true;
  }
};

// Computes C0 + x^N * (C1 - C0) for each output. C0 defaults to 0 and C1 to 1 as a single output,
// and the output count is the shorter of the two.
struct TExponential final : TFunctionBase {
  std::vector<double> C0{0}, C1{1};
  double N = 1;
  bool Evaluate(const std::vector<double>& in, std::vector<double>& out) const override {
    double x = in.empty() ? 0 : in[0];
    if (Domain.size() >= 2) x = Clip(x, Domain[0], Domain[1]);
    // For example, N = 2 and x = 0.5 give p = 0.25, so C0 0 and C1 1 yield 0.25.
    const double p = std::pow(x, N);
    const std::size_t n = std::min(C0.size(), C1.size());
    out.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) out[i] = C0[i] + p * (C1[i] - C0[i]);
    // A power that is not finite, such as 0 raised to a negative N, sets every output to 0.
    if (!std::isfinite(p)) std::fill(out.begin(), out.end(), 0);
    ClipOut(out);
    return true;
  }
};

// Splits Domain at Bounds into Parts.size() intervals. Each interval has its own function and an
// Encode pair that maps the interval onto that function's input.
struct TStitching final : TFunctionBase {
  std::vector<std::unique_ptr<TPDFFunction>> Parts;
  std::vector<double> Bounds, Encode;
  bool Evaluate(const std::vector<double>& in, std::vector<double>& out) const override {
    const double x = Clip(in.empty() ? 0 : in[0], Domain[0], Domain[1]);
    // k becomes the first interval whose upper bound exceeds x, so an x equal to a bound goes to
    // the interval on its right. With Domain 0..1 and Bounds {0.5}, x = 0.5 picks k = 1, with lo
    // 0.5 and hi 1.
    std::size_t k = 0;
    while (k < Bounds.size() && x >= Bounds[k]) ++k;
    const double lo = k == 0 ? Domain[0] : Bounds[k - 1];
    const double hi = k == Bounds.size() ? Domain[1] : Bounds[k];
    const double e0 = Encode[2 * k], e1 = Encode[2 * k + 1];
    // With Encode pair 0..1 for k = 1, x = 0.75 gives t = (0.75 - 0.5) * 1 / 0.5 = 0.5.
    const double t = hi == lo ? e0 : e0 + (x - lo) * (e1 - e0) / (hi - lo);
    // Make checks that Parts has Bounds.size()+1 entries and Encode twice that many values, which
    // keeps Parts[k] and Encode[2k+1] in range.
    if (!Parts[k]->Evaluate({t}, out)) return false;
    ClipOut(out);
    return true;
  }
};

// A calculator program: operators and numbers, with procedures as nested
// programs of "if"/"ifelse".
struct TCalculator final : TFunctionBase {
  // One parsed word: an operator name, a number, or a nested procedure.
  struct TOp {
    std::string Word;  // empty: a number
    double Value = 0;
    std::vector<TOp> Proc;  // a procedure (Word "{")
  };
  std::vector<TOp> Program;

  // Runs words on the shared stack st. steps is passed through every nested call, so
  // kMaxCalculatorSteps bounds the whole evaluation. A push beyond kMaxCalculatorStack fails the
  // run rather than growing the stack.
  bool Run(const std::vector<TOp>& program, std::vector<double>& st, int& steps) const {
    for (const TOp& op : program) {
      if (++steps > limits::kMaxCalculatorSteps) return false;
      if (op.Word.empty()) {
        if (st.size() >= limits::kMaxCalculatorStack) return false;
        st.push_back(op.Value);
        continue;
      }
      const std::string& w = op.Word;
      // Procedures and the if and ifelse words are handled by RunWithProcs; Run itself skips them.
      if (w == "{") {
        continue;  // procedures are read by if and ifelse below
      }
      auto need = [&](std::size_t n) { return st.size() >= n; };
      auto pop = [&]() { double v = st.back(); st.pop_back(); return v; };
      auto push = [&](double v) {
        if (st.size() >= limits::kMaxCalculatorStack) return false;
        // Non-finite results, such as a huge mul or exp, are pushed as 0 so that later words
        // always see finite numbers.
        st.push_back(std::isfinite(v) ? v : 0);
        return true;
      };
      // Integer operators first round to the nearest integer and clamp to ±2e9: 2.6 becomes 3 and
      // 5e12 becomes 2e9.
      auto toInt = [](double v) { return static_cast<int64_t>(Clip(std::round(v), -2e9, 2e9)); };
      if (w == "if" || w == "ifelse") continue;  // handled with the procedure
      const std::size_t binary = need(2);
      if (w == "add" || w == "sub" || w == "mul" || w == "div" || w == "idiv" || w == "mod" ||
          w == "exp" || w == "atan" || w == "eq" || w == "ne" || w == "gt" || w == "ge" ||
          w == "lt" || w == "le" || w == "and" || w == "or" || w == "xor" || w == "bitshift") {
        if (!binary) return false;
        const double b = pop(), a = pop();
        double r = 0;
        // Operands come off in reverse order: for 3 4 sub, b is 4 and a is 3, giving -1. div, idiv
        // and mod by zero give 0 rather than failing the run.
        if (w == "add") r = a + b;
        else if (w == "sub") r = a - b;
        else if (w == "mul") r = a * b;
        else if (w == "div") r = b == 0 ? 0 : a / b;
        else if (w == "idiv") r = toInt(b) == 0 ? 0 : static_cast<double>(toInt(a) / toInt(b));
        else if (w == "mod") r = toInt(b) == 0 ? 0 : static_cast<double>(toInt(a) % toInt(b));
        else if (w == "exp") r = std::pow(a, b);
        else if (w == "atan") {
          // atan takes num den and returns degrees in [0, 360): atan2(-1, 0) is -90, which is
          // returned as 270.
          r = std::atan2(a, b) * 180 / kPi;
          if (r < 0) r += 360;
        } else if (w == "eq") r = a == b;
        else if (w == "ne") r = a != b;
        else if (w == "gt") r = a > b;
        else if (w == "ge") r = a >= b;
        else if (w == "lt") r = a < b;
        else if (w == "le") r = a <= b;
        else if (w == "and") r = static_cast<double>(toInt(a) & toInt(b));
        else if (w == "or") r = static_cast<double>(toInt(a) | toInt(b));
        else if (w == "xor") r = static_cast<double>(toInt(a) ^ toInt(b));
        else {
          const int64_t s = toInt(b), v = toInt(a);
          // A positive count shifts left by multiplying, a negative one shifts right, and a count
          // above 62 either way gives 0. For example, 1 3 bitshift gives 8 and 8 -2 bitshift gives
          // 2.
          r = s >= 0 ? static_cast<double>(s > 62 ? 0 : v * (int64_t{1} << s))
                     : static_cast<double>(-s > 62 ? 0 : v >> -s);
        }
        if (!push(r)) return false;
      } else if (w == "neg" || w == "abs" || w == "ceiling" || w == "floor" || w == "round" ||
                 w == "truncate" || w == "sqrt" || w == "sin" || w == "cos" || w == "ln" ||
                 w == "log" || w == "cvi" || w == "cvr" || w == "not") {
        if (!need(1)) return false;
        const double a = pop();
        double r = a;
        // round takes halves upward, so -2.5 gives -2 and 2.5 gives 3. sqrt, ln and log of values
        // outside their domains give 0, sin and cos take degrees, and cvr pushes its operand back
        // unchanged.
        if (w == "neg") r = -a;
        else if (w == "abs") r = std::abs(a);
        else if (w == "ceiling") r = std::ceil(a);
        else if (w == "floor") r = std::floor(a);
        else if (w == "round") r = std::floor(a + 0.5);
        else if (w == "truncate" || w == "cvi") r = std::trunc(a);
        else if (w == "sqrt") r = a < 0 ? 0 : std::sqrt(a);
        else if (w == "sin") r = std::sin(a * kPi / 180);
        else if (w == "cos") r = std::cos(a * kPi / 180);
        else if (w == "ln") r = a <= 0 ? 0 : std::log(a);
        else if (w == "log") r = a <= 0 ? 0 : std::log10(a);
        else if (w == "not") r = static_cast<double>(~toInt(a));
        if (!push(r)) return false;
      } else if (w == "true" || w == "false") {
        if (!push(w == "true")) return false;
      } else if (w == "pop") {
        if (!need(1)) return false;
        pop();
      } else if (w == "exch") {
        if (!binary) return false;
        std::swap(st[st.size() - 1], st[st.size() - 2]);
      } else if (w == "dup") {
        if (!need(1) || !push(st.back())) return false;
      } else if (w == "copy") {
        if (!need(1)) return false;
        // copy n duplicates the top n entries in order: 1 2 3 with 2 copy becomes 1 2 3 2 3, and n
        // = 0 does nothing.
        const int64_t n = toInt(pop());
        if (n < 0 || static_cast<std::size_t>(n) > st.size() ||
            st.size() + static_cast<std::size_t>(n) > limits::kMaxCalculatorStack)
          return false;
        const std::size_t from = st.size() - static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) st.push_back(st[from + i]);
      } else if (w == "index") {
        if (!need(1)) return false;
        const int64_t n = toInt(pop());
        // index n pushes a copy of the entry n below the top, so 0 index acts as dup.
        if (n < 0 || static_cast<std::size_t>(n) >= st.size()) return false;
        if (!push(st[st.size() - 1 - static_cast<std::size_t>(n)])) return false;
      } else if (w == "roll") {
        if (!binary) return false;
        const int64_t j = toInt(pop());
        const int64_t n = toInt(pop());
        if (n < 0 || static_cast<std::size_t>(n) > st.size()) return false;
        if (n > 0) {
          // roll n j rotates the top n entries j places toward the top, with j reduced into 0..n-1
          // so that -1 and n-1 act alike. For example, a b c 3 1 roll gives c a b.
          const int64_t shift = ((j % n) + n) % n;
          std::rotate(st.end() - n, st.end() - shift, st.end());
        }
      }
      // Other words are ignored.
    }
    return true;
  }

  // Pushes each input clipped to its Domain pair, with missing inputs counted as 0, and runs the
  // program. The top Outputs() entries become the results in stack order, and the call fails when
  // fewer remain.
  bool Evaluate(const std::vector<double>& in, std::vector<double>& out) const override {
    std::vector<double> st;
    for (std::size_t i = 0; i < Inputs(); ++i)
      st.push_back(Clip(i < in.size() ? in[i] : 0, Domain[2 * i], Domain[2 * i + 1]));
    int steps = 0;
    if (!RunWithProcs(Program, st, steps)) return false;
    const std::size_t n = Outputs();
    if (st.size() < n) return false;
    out.assign(st.end() - static_cast<std::ptrdiff_t>(n), st.end());
    ClipOut(out);
    return true;
  }

  // Runs a program, treating "{...} if" and "{...} {...} ifelse".
  bool RunWithProcs(const std::vector<TOp>& program, std::vector<double>& st, int& steps) const {
    // procs collects the procedures seen since the last other word. Only procedures directly
    // before if or ifelse are used, because any other word clears the list.
    std::vector<const TOp*> procs;
    for (const TOp& op : program) {
      if (++steps > limits::kMaxCalculatorSteps) return false;
      if (op.Word == "{") {
        procs.push_back(&op);
        continue;
      }
      if (op.Word == "if" || op.Word == "ifelse") {
        const bool two = op.Word == "ifelse";
        // The condition is popped after the procedures are collected, and it counts as true only
        // when it rounds to 1, which is what the comparisons push. For {A} {B} ifelse, the
        // next-to-last procedure runs when the condition is true.
        if (procs.size() < (two ? 2u : 1u) || st.empty()) return false;
        const double c = st.back();
        st.pop_back();
        const TOp* chosen = nullptr;
        if (two) chosen = std::llround(c) == 1 ? procs[procs.size() - 2] : procs.back();
        else if (std::llround(c) == 1) chosen = procs.back();
        procs.clear();
        if (chosen && !RunWithProcs(chosen->Proc, st, steps)) return false;
        continue;
      }
      procs.clear();
      // Every other word goes to Run on its own, and Run adds a step of its own to the shared
      // count.
      const std::vector<TOp> one{op};
      if (!Run(one, st, steps)) return false;
    }
    return true;
  }
};

// Parses a calculator program from `text` at `pos` up to the balancing
// "}" (or the end).
bool ParseProgram(std::string_view text, std::size_t& pos, std::vector<TCalculator::TOp>& out,
                  int depth) {
  // Nesting deeper than 64 procedures is refused, which bounds the recursion both here and in
  // RunWithProcs.
  if (depth > 64) return false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0') {
      ++pos;
    } else if (c == '{') {
      ++pos;
      TCalculator::TOp proc;
      proc.Word = "{";
      if (!ParseProgram(text, pos, proc.Proc, depth + 1)) return false;
      out.push_back(std::move(proc));
    } else if (c == '}') {
      ++pos;
      return true;
    } else {
      // A word runs up to the next whitespace, brace or NUL, so it is never empty here.
      std::size_t end = pos;
      while (end < text.size() && !std::strchr(" \n\r\t\f{}", text[end]) && text[end] != '\0') ++end;
      TCalculator::TOp op;
      const std::string word(text.substr(pos, end - pos));
      // A word starting with a lowercase letter is an operator. Anything else is read as a number,
      // and text that strtod cannot read gives 0.
      if (word[0] >= 'a' && word[0] <= 'z') {
        op.Word = word;
      } else {
        char* stop = nullptr;
        op.Value = std::strtod(word.c_str(), &stop);
        if (!std::isfinite(op.Value)) op.Value = 0;
      }
      out.push_back(std::move(op));
      pos = end;
    }
    // More than 100000 words at one nesting level fails the parse.
    if (out.size() > 100000) return false;
  }
  // Reaching the end of the text without a closing brace still counts as success.
  return true;
}

}  // namespace

// Builds a function from a dictionary, or from a stream's dictionary and data. Domain needs at
// least one pair, an odd-length Range drops its last value, and FunctionType picks the kind. Types
// 2 and 3 need no data, while types 0 and 4 need a stream and a non-empty Range. Nothing is
// returned for anything else.
std::unique_ptr<TPDFFunction> TPDFFunction::Make(TResolver& r, TPDFObject* value, int depth) {
  if (depth > limits::kMaxColorSpaceDepth) return nullptr;
  TPDFObject* v = r.Follow(value);
  if (!v) return nullptr;
  const TPDFStream* stream = v->AsStream();
  const TPDFDictionary* dict = stream ? stream->Dictionary() : v->AsDictionary();
  if (!dict) return nullptr;
  std::vector<double> domain, range;
  if (!NumbersOf(r, dict->GetValue("Domain"), domain) || domain.size() < 2 || domain.size() % 2)
    return nullptr;
  NumbersOf(r, dict->GetValue("Range"), range);
  if (range.size() % 2) range.pop_back();
  const double type = NumberOf(r, *dict, "FunctionType", -1);
  if (type == 2) {
    auto f = std::make_unique<TExponential>();
    f->Domain = domain;
    f->Range = range;
    std::vector<double> c;
    if (NumbersOf(r, dict->GetValue("C0"), c)) f->C0 = c;
    if (NumbersOf(r, dict->GetValue("C1"), c)) f->C1 = c;
    f->N = NumberOf(r, *dict, "N", 1);
    return f;
  }
  if (type == 3) {
    auto f = std::make_unique<TStitching>();
    f->Domain = domain;
    f->Range = range;
    const TPDFObject* fs = r.Follow(dict->GetValue("Functions"));
    const TPDFArray* parts = fs ? fs->AsArray() : nullptr;
    // Takes between 1 and 256 parts, each built one level deeper, and one part that cannot be
    // built fails the whole function.
    if (!parts || parts->Count() == 0 || parts->Count() > 256) return nullptr;
    for (TPDFObject* item : parts->Items()) {
      auto part = Make(r, item, depth + 1);
      if (!part) return nullptr;
      f->Parts.push_back(std::move(part));
    }
    NumbersOf(r, dict->GetValue("Bounds"), f->Bounds);
    NumbersOf(r, dict->GetValue("Encode"), f->Encode);
    // For example, three parts need two bounds and six Encode values.
    if (f->Bounds.size() + 1 != f->Parts.size() || f->Encode.size() != 2 * f->Parts.size())
      return nullptr;
    return f;
  }
  if (!stream || range.empty()) return nullptr;
  Bytes data;
  r.DecodedData(*stream, data);
  if (type == 0) {
    auto f = std::make_unique<TSampled>();
    f->Domain = domain;
    f->Range = range;
    if (!NumbersOf(r, dict->GetValue("Size"), f->Size) || f->Size.size() != f->Inputs())
      return nullptr;
    uint64_t samples = 1;
    for (double s : f->Size) {
      // Each grid size must lie between 1 and 1e8, and the running product is checked against
      // kMaxFunctionSamples after every factor.
      if (!(s >= 1) || s > 1e8) return nullptr;
      samples *= static_cast<uint64_t>(s);
      if (samples > limits::kMaxFunctionSamples) return nullptr;
    }
    f->Bits = static_cast<int>(NumberOf(r, *dict, "BitsPerSample", 8));
    if (f->Bits < 1 || f->Bits > 32) return nullptr;
    // Without a usable Encode, each input maps onto its whole grid, so Size 4 gives Encode 0..3.
    if (!NumbersOf(r, dict->GetValue("Encode"), f->Encode) || f->Encode.size() != 2 * f->Inputs()) {
      f->Encode.clear();
      for (double s : f->Size) {
        f->Encode.push_back(0);
        f->Encode.push_back(s - 1);
      }
    }
    // Without a Decode of the same length as Range, samples decode onto Range itself.
    if (!NumbersOf(r, dict->GetValue("Decode"), f->Decode) || f->Decode.size() != range.size())
      f->Decode = range;
    f->Data.assign(data.data(), data.size());
    return f;
  }
  if (type == 4) {
    auto f = std::make_unique<TCalculator>();
    f->Domain = domain;
    f->Range = range;
    std::string_view text(data.data(), data.size());
    // The program starts after the first '{', and any text before it is ignored.
    std::size_t pos = text.find('{');
    if (pos == std::string_view::npos) return nullptr;
    ++pos;
    if (!ParseProgram(text, pos, f->Program, 0)) return nullptr;
    return f;
  }
  return nullptr;
}

// A parsed colour space. Kind says how Convert treats it and Components how many values it takes.
// Base is the space that an index or tint result is expressed in, Function computes tints, Lookup
// holds the index table bytes and HiVal the largest index.
struct TColorSpaces::TSpace {
  enum class TKind : uint8_t { Gray, RGB, CMYK, Lab, Indexed, Tint, None } Kind = TKind::None;
  std::size_t Components = 1;
  std::unique_ptr<TSpace> Base;  // alternate or base space
  std::unique_ptr<TPDFFunction> Function;
  std::string Lookup;
  int HiVal = 0;
};

namespace {

using TSpace = TColorSpaces::TSpace;

// Fills s from a name or an array, and anything it does not recognise leaves Kind as None. depth
// bounds the nesting of alternate and base spaces.
void ParseInto(TResolver& r, const TPDFObject* value, TSpace& s, int depth) {
  if (!value || depth > limits::kMaxColorSpaceDepth) return;
  auto byName = [&](std::string_view n) {
    // Calibrated gray and RGB are treated as their device spaces.
    if (n == "DeviceGray" || n == "G" || n == "CalGray") {
      s.Kind = TSpace::TKind::Gray;
      s.Components = 1;
    } else if (n == "DeviceRGB" || n == "RGB" || n == "CalRGB") {
      s.Kind = TSpace::TKind::RGB;
      s.Components = 3;
    } else if (n == "DeviceCMYK" || n == "CMYK") {
      s.Kind = TSpace::TKind::CMYK;
      s.Components = 4;
    } else if (n == "Lab") {
      s.Kind = TSpace::TKind::Lab;
      s.Components = 3;
    }
  };
  if (const TPDFName* n = value->AsName()) {
    byName(n->Value());
    return;
  }
  const TPDFArray* a = value->AsArray();
  if (!a || a->Count() == 0) return;
  const TPDFObject* head = r.Follow(a->Item(0));
  if (!head || !head->AsName()) return;
  const std::string_view h = head->AsName()->Value();
  auto child = [&](int i) {
    auto base = std::make_unique<TSpace>();
    ParseInto(r, r.Follow(a->Item(i)), *base, depth + 1);
    return base;
  };
  if (h == "ICCBased" && a->Count() >= 2) {
    const TPDFObject* p = r.Follow(a->Item(1));
    const TPDFStream* profile = p ? p->AsStream() : nullptr;
    const TPDFDictionary* d = profile ? profile->Dictionary() : nullptr;
    if (!d) return;
    // ICCBased uses its Alternate when that parses to a known kind. Otherwise a device space is
    // picked from N: 1 gives gray, 4 gives CMYK, and anything else gives RGB.
    if (const TPDFObject* alt = r.Follow(d->GetValue("Alternate"))) {
      ParseInto(r, alt, s, depth + 1);
      if (s.Kind != TSpace::TKind::None) return;
    }
    const double n = NumberOf(r, *d, "N", 0);
    byName(n == 1 ? "DeviceGray" : n == 4 ? "DeviceCMYK" : "DeviceRGB");
  } else if (h == "Indexed" && a->Count() >= 4) {
    s.Kind = TSpace::TKind::Indexed;
    s.Components = 1;
    s.Base = child(1);
    const TPDFObject* hi = r.Follow(a->Item(2));
    // HiVal is clipped to 0..255. The lookup table holds Base->Components bytes per index, given
    // either as a string or as decoded stream data.
    s.HiVal = hi && hi->AsNumeric() ? static_cast<int>(Clip(hi->AsNumeric()->Value(), 0, 255)) : 0;
    TPDFObject* table = r.Follow(a->Item(3));
    if (const TPDFString* text = table ? table->AsString() : nullptr) {
      s.Lookup.assign(text->Value().data(), text->Value().size());
    } else if (const TPDFStream* data = table ? table->AsStream() : nullptr) {
      Bytes bytes;
      r.DecodedData(*data, bytes);
      s.Lookup.assign(bytes.data(), bytes.size());
    }
  } else if ((h == "Separation" || h == "DeviceN") && a->Count() >= 4) {
    s.Kind = TSpace::TKind::Tint;
    const TPDFObject* names = r.Follow(a->Item(1));
    // DeviceN takes one component per colorant name, at least 1, and Separation takes one.
    s.Components = h == "DeviceN" && names && names->AsArray()
                       ? static_cast<std::size_t>(std::max(1, names->AsArray()->Count()))
                       : 1;
    s.Base = child(2);
    s.Function = TPDFFunction::Make(r, a->Item(3), depth + 1);
  } else {
    byName(h);
  }
}

}  // namespace

TColorSpaces::TColorSpaces(TResolver& resolver) : resolver_(resolver) {}
TColorSpaces::~TColorSpaces() = default;

// Caches by the object's address, so each distinct object is parsed only once. A null space is
// cached as well and parses to Kind None.
const TColorSpaces::TSpace& TColorSpaces::Parse(const TPDFObject* space) {
  auto it = spaces_.find(space);
  if (it != spaces_.end()) return *it->second;
  auto parsed = std::make_unique<TSpace>();
  ParseInto(resolver_, space, *parsed, 0);
  return *spaces_.emplace(space, std::move(parsed)).first->second;
}

namespace {

// Red goes in the low byte, green next and blue in bits 16-23. Each value is clipped to 0..1 and
// rounded, so 0.5 becomes 128.
uint32_t Pack(double r, double g, double b) {
  auto byte = [](double v) {
    return static_cast<uint32_t>(std::nearbyint(Clip(std::isfinite(v) ? v : 0, 0, 1) * 255));
  };
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

uint32_t Convert(const TSpace& s, const std::vector<double>& c, int depth) {
  auto at = [&](std::size_t i) { return i < c.size() ? c[i] : 0.0; };
  switch (s.Kind) {
    case TSpace::TKind::Gray: return Pack(at(0), at(0), at(0));
    case TSpace::TKind::RGB: return Pack(at(0), at(1), at(2));
    case TSpace::TKind::CMYK: {
      // Each channel is 1 - min(1, k + (1-k)c). For example, C 0.5 and K 0.2 give 0.2 + 0.8*0.5 =
      // 0.6, so red is 0.4, which packs as byte 102.
      const double k = Clip(at(3), 0, 1);
      return Pack(1 - std::min(1.0, k + (1 - k) * Clip(at(0), 0, 1)),
                  1 - std::min(1.0, k + (1 - k) * Clip(at(1), 0, 1)),
                  1 - std::min(1.0, k + (1 - k) * Clip(at(2), 0, 1)));
    }
    case TSpace::TKind::Lab: {
      // Lab under D65 to sRGB, roughly.
      const double L = at(0), A = at(1), B = at(2);
      auto f = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
      // L 100, a 0, b 0 give fy = 1 and Y = 1, which comes out near white.
      const double fy = (L + 16) / 116;
      const double X = 0.9505 * f(fy + A / 500), Y = f(fy), Z = 1.089 * f(fy - B / 200);
      // Applies the sRGB transfer curve to a linear value clipped to 0..1.
      auto g = [](double v) { v = Clip(v, 0, 1); return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; };
      return Pack(g(3.2406 * X - 1.5372 * Y - 0.4986 * Z), g(-0.9689 * X + 1.8758 * Y + 0.0415 * Z),
                  g(0.0557 * X - 0.2040 * Y + 1.0570 * Z));
    }
    case TSpace::TKind::Indexed: {
      if (!s.Base || depth > limits::kMaxColorSpaceDepth) return 0;
      const std::size_t n = s.Base->Components;
      // The index is rounded and clipped to 0..HiVal, and entry i starts at byte i*n of Lookup.
      // Each byte is scaled to 0..1, and bytes past the table read as 0. For an RGB base, index 2
      // reads bytes 6, 7 and 8.
      const std::size_t i = static_cast<std::size_t>(Clip(std::round(at(0)), 0, s.HiVal));
      std::vector<double> base(n, 0);
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t p = i * n + k;
        base[k] = p < s.Lookup.size() ? static_cast<uint8_t>(s.Lookup[p]) / 255.0 : 0;
      }
      if (s.Base->Kind == TSpace::TKind::Lab) return Convert(*s.Base, base, depth + 1);
      return Convert(*s.Base, base, depth + 1);
    }
    case TSpace::TKind::Tint: {
      std::vector<double> out;
      // Tint values go straight to the function, and a missing base or function, a failed
      // evaluation, or too few results give black.
      if (!s.Function || !s.Base || depth > limits::kMaxColorSpaceDepth ||
          !s.Function->Evaluate(c, out) || out.size() < s.Base->Components)
        return 0;  // black
      return Convert(*s.Base, out, depth + 1);
    }
    // Kind None leaves the switch and is guessed by component count: four or more values as CMYK,
    // three as RGB, fewer as gray.
    case TSpace::TKind::None: break;
  }
  // Unknown: by the number of components.
  if (c.size() >= 4) return Convert(TSpace{TSpace::TKind::CMYK, 4, nullptr, nullptr, {}, 0}, c, depth);
  if (c.size() == 3) return Pack(at(0), at(1), at(2));
  return Pack(at(0), at(0), at(0));
}

}  // namespace

// Without a space object, the name picks a device space, and any other name falls to the guess by
// count. With one, the parsed and cached space is used.
uint32_t TColorSpaces::ToRGB(std::string_view name, const TPDFObject* space,
                             const std::vector<double>& components) {
  if (!space) {
    TSpace s;
    if (name == "DeviceGray") s.Kind = TSpace::TKind::Gray;
    else if (name == "DeviceRGB") s.Kind = TSpace::TKind::RGB;
    else if (name == "DeviceCMYK") s.Kind = TSpace::TKind::CMYK;
    return Convert(s, components, 0);
  }
  return Convert(Parse(space), components, 0);
}

}  // namespace kestrel

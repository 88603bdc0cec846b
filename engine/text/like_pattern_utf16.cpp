// LIKE patterns over UTF-16 code units: the compiler that turns a pattern
// into a program of 16-bit units and the matcher that runs it with the
// text's slack (its length beyond the pattern's minimum).
#include "engine/text/like_pattern.h"

#include <cstdio>

#include "platform/nls/case_map.h"
#include "platform/nls/collation.h"
#include "platform/nls/locale_info.h"

namespace tabulon::engine {
namespace {

// Program instructions: one unit of operation code, then its operands.
constexpr char16_t kOpAnchor = 1;      // no slack may be left here
constexpr char16_t kOpScan = 2;        // the target unit
constexpr char16_t kOpSkip = 4;        // count of units
constexpr char16_t kOpLiteral1 = 5;    // 5 to 8: 1 to 4 literal units follow
constexpr char16_t kOpLiteralRun = 9;  // length, then a 64-bit offset into the pattern copy in 4 units
constexpr char16_t kOpEnd = 252;       // the text matches
constexpr size_t kMaxOperand = 0xFFFF;
constexpr size_t kNone = static_cast<size_t>(-1);
constexpr uint32_t kIgnoreCaseFlags = nls::kNormIgnoreCase | nls::kSortStringSort;

void PutOffset(std::vector<char16_t>& program, uint64_t value) {
  for (int i = 0; i < 4; ++i) program.push_back(static_cast<char16_t>(value >> (16 * i)));
}

uint64_t GetOffset(const char16_t* at) {
  uint64_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 16) | at[i];
  return value;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool SameUnitIgnoringCase(char16_t a, char16_t b) {
  return a == b || nls::CompareStringUtf16(nls::kLocaleNeutral, kIgnoreCaseFlags, std::u16string_view(&a, 1),
                                           std::u16string_view(&b, 1)) == 0;
}

class Utf16Compiler {
 public:
  Utf16Compiler(bool case_insensitive, std::u16string& copy, std::vector<char16_t>& program)
      : case_insensitive_(case_insensitive), copy_(copy), program_(program) {}

  // Compiles the pattern and gives its minimum text length.
  size_t Compile(std::u16string_view pattern, char16_t escape) {
    size_t i = 0;
    while (i < pattern.size()) {
      const char16_t c = pattern[i];
      if (c == u'%') {
        FlushRun();
        copy_.push_back(c);
        ++i;
        if (i < pattern.size() && pattern[i] == u'%') {  // "%%" is one "%"
          copy_.push_back(u'%');
          ++i;
        }
        scan_pending_ = true;
        continue;
      }
      if (c == u'_') {
        FlushRun();
        copy_.push_back(c);
        ++underscores_;
        ++min_length_;
        ++i;
        continue;
      }
      if (c == escape && ++i == pattern.size()) break;  // a trailing escape is dropped
      const size_t offset = copy_.size();
      copy_.push_back(pattern[i]);
      ++i;
      ++min_length_;
      FlushUnderscores();
      if (scan_pending_) {
        program_.push_back(kOpScan);
        program_.push_back(copy_[offset]);
        after_last_scan_ = program_.size();
        scan_pending_ = false;
      } else {
        if (run_length_ == 0) run_start_ = offset;
        ++run_length_;
      }
    }
    FlushRun();
    FlushUnderscores();
    program_.push_back(kOpEnd);
    // Counting the slack from the start, whatever follows the last "%" has
    // a fixed length, so no slack may be left there. A "%" still pending at
    // the end (possibly followed by "_" only) leaves the slack free.
    if (!scan_pending_) program_.insert(program_.begin() + static_cast<ptrdiff_t>(after_last_scan_), kOpAnchor);
    return min_length_;
  }

 private:
  // Emits the pending literal run in pieces the 16-bit length can hold,
  // never splitting a surrogate pair.
  void FlushRun() {
    while (run_length_ > 0) {
      size_t piece = run_length_ < kMaxOperand ? run_length_ : kMaxOperand;
      if (piece < run_length_ && IsHighSurrogate(copy_[run_start_ + piece - 1]) &&
          IsLowSurrogate(copy_[run_start_ + piece])) {
        --piece;
      }
      if (!case_insensitive_ && piece <= 4) {
        program_.push_back(static_cast<char16_t>(kOpLiteral1 + piece - 1));
        program_.insert(program_.end(), copy_.begin() + static_cast<ptrdiff_t>(run_start_),
                        copy_.begin() + static_cast<ptrdiff_t>(run_start_ + piece));
      } else {
        program_.push_back(kOpLiteralRun);
        program_.push_back(static_cast<char16_t>(piece));
        PutOffset(program_, run_start_);
      }
      run_start_ += piece;
      run_length_ -= piece;
    }
  }

  void FlushUnderscores() {
    while (underscores_ > 0) {
      const size_t count = underscores_ < kMaxOperand ? underscores_ : kMaxOperand;
      program_.push_back(kOpSkip);
      program_.push_back(static_cast<char16_t>(count));
      underscores_ -= count;
    }
  }

  bool case_insensitive_;
  std::u16string& copy_;
  std::vector<char16_t>& program_;
  size_t run_start_ = 0;
  size_t run_length_ = 0;
  size_t underscores_ = 0;
  size_t min_length_ = 0;
  size_t after_last_scan_ = 0;
  bool scan_pending_ = false;
};

}  // namespace

Utf16LikePattern::Utf16LikePattern(std::u16string_view pattern, char16_t escape, const LikeOptions& options)
    : case_insensitive_(options.case_insensitive) {
  pattern_copy_.reserve(pattern.size());
  min_length_ = Utf16Compiler(case_insensitive_, pattern_copy_, program_).Compile(pattern, escape);
}

bool Utf16LikePattern::Matches(std::u16string_view text) const {
  if (text.size() < min_length_) return false;
  const char16_t* program = program_.data();
  size_t pc = 0;
  size_t pos = 0;
  size_t slack = text.size() - min_length_;
  // Only the most recent scan entered is ever resumed: once a later "%" has
  // been reached, moving an earlier one further along cannot help, because
  // the later "%" could take up that text itself. Its search window starts
  // at `window` with `window_slack` units to spare; `resume` is where the
  // search for its next occurrence goes on (kNone: no other occurrence).
  size_t scan_pc = kNone;
  size_t window = 0;
  size_t window_slack = 0;
  size_t resume = kNone;

  // The next occurrence of the scan target from `from` to the window's end.
  const auto find = [&](size_t from) -> size_t {
    const char16_t target = program[scan_pc + 1];
    for (size_t p = from; p <= window + window_slack; ++p) {
      if (case_insensitive_ ? SameUnitIgnoringCase(text[p], target) : text[p] == target) return p;
    }
    return kNone;
  };

  for (;;) {
    bool ok = true;
    const char16_t op = program[pc];
    switch (op) {
      case kOpEnd: return true;
      case kOpAnchor:
        ok = slack == 0;
        pc += 1;
        break;
      case kOpScan: {
        const char16_t target = program[pc + 1];
        scan_pc = pc;
        pc += 2;
        if (slack == 0) {
          // No room to move: the next unit must be the target.
          const char16_t unit = text[pos];
          if (case_insensitive_ ? nls::UpperCaseUnit(unit) != nls::UpperCaseUnit(target) : unit != target) {
            return false;
          }
          ++pos;
          resume = kNone;
          break;
        }
        window = pos;
        window_slack = slack;
        const size_t found = find(pos);
        if (found == kNone) return false;
        slack = window_slack - (found - window);
        pos = found + 1;
        resume = pos;
        break;
      }
      case kOpSkip:
        pos += program[pc + 1];
        pc += 2;
        break;
      case kOpLiteral1:
      case kOpLiteral1 + 1:
      case kOpLiteral1 + 2:
      case kOpLiteral1 + 3: {
        const size_t length = op - kOpLiteral1 + 1;
        ok = text.substr(pos, length) == std::u16string_view(program + pc + 1, length);
        pos += length;
        pc += 1 + length;
        break;
      }
      case kOpLiteralRun: {
        const size_t length = program[pc + 1];
        const std::u16string_view literal(pattern_copy_.data() + GetOffset(program + pc + 2), length);
        const std::u16string_view part = text.substr(pos, length);
        ok = part == literal ||
             (case_insensitive_ && nls::CompareStringUtf16(nls::kLocaleNeutral, kIgnoreCaseFlags, part, literal) == 0);
        pos += length;
        pc += 6;
        break;
      }
      default: std::fputs("ERROR in pattern match pcode\n", stderr); return false;
    }
    if (ok) continue;
    if (scan_pc == kNone || resume == kNone) return false;
    const size_t found = find(resume);
    if (found == kNone) return false;
    slack = window_slack - (found - window);
    pos = found + 1;
    resume = pos;
    pc = scan_pc + 2;
  }
}

}  // namespace tabulon::engine

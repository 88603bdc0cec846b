// LIKE patterns over code-page bytes: the compiler that turns a pattern into
// a byte program and the matcher that runs it. Double-byte characters are
// kept whole in both.
#include "engine/text/like_pattern.h"

#include <cstdio>
#include <cstring>

#include "platform/nls/case_map.h"
#include "platform/nls/collation.h"

namespace tabulon::engine {
namespace {

// Program instructions: one byte of operation code, then its operands.
constexpr uint8_t kOpAnchor = 1;      // the text must be used up here
constexpr uint8_t kOpScan = 2;        // width (1 or 2), then three bytes, see ScanTarget
constexpr uint8_t kOpSkip = 4;        // u16 count of characters
constexpr uint8_t kOpLiteral1 = 5;    // 5 to 8: 1 to 4 literal bytes follow
constexpr uint8_t kOpLiteralRun = 9;  // u16 length, u64 offset into the pattern copy
constexpr uint8_t kOpEnd = 252;       // the text matches
constexpr size_t kScanSize = 5;
constexpr size_t kMaxOperand = 0xFFFF;  // the largest u16 count or length
constexpr size_t kNone = static_cast<size_t>(-1);

void PutU16(std::vector<uint8_t>& program, size_t value) {
  program.push_back(static_cast<uint8_t>(value));
  program.push_back(static_cast<uint8_t>(value >> 8));
}

size_t GetU16(const uint8_t* at) { return at[0] | (static_cast<size_t>(at[1]) << 8); }

void PutU64(std::vector<uint8_t>& program, uint64_t value) {
  for (int i = 0; i < 8; ++i) program.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetU64(const uint8_t* at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// The byte length of the character at `i`: 2 for a lead byte that has its
// trail byte, else 1.
size_t CharWidth(const nls::LeadByteTable& lead, std::string_view s, size_t i) {
  return lead[static_cast<uint8_t>(s[i])] && i + 1 < s.size() ? 2 : 1;
}

// The operands of a scan. A single-byte target keeps its own byte and the
// two bytes an occurrence may have (its upper and lower case when matching
// without case, else the byte itself twice); a double-byte target keeps its
// lead and trail byte.
struct ScanTarget {
  size_t width;
  uint8_t first;
  uint8_t second;
  uint8_t third;
};

ScanTarget ReadScan(const uint8_t* at) { return {at[1], at[2], at[3], at[4]}; }

class AnsiCompiler {
 public:
  AnsiCompiler(const nls::LeadByteTable& lead, const LikeOptions& options, uint32_t code_page, std::string& copy,
               std::vector<uint8_t>& program)
      : lead_(lead), options_(options), code_page_(code_page), copy_(copy), program_(program) {}

  void Compile(std::string_view pattern, char escape) {
    size_t i = 0;
    while (i < pattern.size()) {
      const char c = pattern[i];
      if (c == '%') {
        FlushRun();
        copy_.push_back(c);
        ++i;
        if (i < pattern.size() && pattern[i] == '%') {  // "%%" is one "%"
          copy_.push_back('%');
          ++i;
        }
        scan_pending_ = true;
        continue;
      }
      if (c == '_') {
        FlushRun();
        copy_.push_back(c);
        ++underscores_;
        ++i;
        continue;
      }
      if (c == escape && ++i == pattern.size()) break;  // a trailing escape is dropped
      const size_t width = CharWidth(lead_, pattern, i);
      const size_t offset = copy_.size();
      copy_.append(pattern.substr(i, width));
      i += width;
      FlushUnderscores();
      if (scan_pending_) {
        EmitScan(offset, width);
        scan_pending_ = false;
      } else {
        if (run_length_ == 0) run_start_ = offset;
        run_length_ += width;
      }
    }
    FlushRun();
    FlushUnderscores();
    // A "%" still pending at the end (possibly followed by "_" only) leaves
    // any rest of the text free; otherwise the text must end here.
    if (!scan_pending_) program_.push_back(kOpAnchor);
    program_.push_back(kOpEnd);
  }

 private:
  void EmitScan(size_t offset, size_t width) {
    const auto byte = static_cast<uint8_t>(copy_[offset]);
    program_.push_back(kOpScan);
    program_.push_back(static_cast<uint8_t>(width));
    program_.push_back(byte);
    if (width == 2) {
      program_.push_back(static_cast<uint8_t>(copy_[offset + 1]));
      program_.push_back(0);
    } else if (options_.case_insensitive) {
      program_.push_back(nls::UpperCaseAnsiByte(byte, code_page_));
      program_.push_back(nls::LowerCaseAnsiByte(byte, code_page_));
    } else {
      program_.push_back(byte);
      program_.push_back(byte);
    }
  }

  // Emits the pending literal run, split at character boundaries into
  // pieces the u16 length can hold.
  void FlushRun() {
    while (run_length_ > 0) {
      size_t piece = 0;
      while (piece < run_length_) {
        const size_t width = CharWidth(lead_, copy_, run_start_ + piece);
        if (piece + width > kMaxOperand) break;
        piece += width;
      }
      if (!options_.case_insensitive && piece <= 4) {
        program_.push_back(static_cast<uint8_t>(kOpLiteral1 + piece - 1));
        for (size_t k = 0; k < piece; ++k) program_.push_back(static_cast<uint8_t>(copy_[run_start_ + k]));
      } else {
        program_.push_back(kOpLiteralRun);
        PutU16(program_, piece);
        PutU64(program_, run_start_);
      }
      run_start_ += piece;
      run_length_ -= piece;
    }
  }

  void FlushUnderscores() {
    while (underscores_ > 0) {
      const size_t count = underscores_ < kMaxOperand ? underscores_ : kMaxOperand;
      program_.push_back(kOpSkip);
      PutU16(program_, count);
      underscores_ -= count;
    }
  }

  const nls::LeadByteTable& lead_;
  const LikeOptions& options_;
  uint32_t code_page_;
  std::string& copy_;
  std::vector<uint8_t>& program_;
  size_t run_start_ = 0;
  size_t run_length_ = 0;
  size_t underscores_ = 0;
  bool scan_pending_ = false;
};

// The first occurrence of the scan target at or after `from` (a character
// boundary), stepping by whole characters and starting no later than
// `last`; kNone when there is none.
size_t FindTarget(const nls::LeadByteTable& lead, const ScanTarget& target, std::string_view text, size_t from,
                  size_t last) {
  for (size_t p = from; p <= last; p += CharWidth(lead, text, p)) {
    const auto b = static_cast<uint8_t>(text[p]);
    if (target.width == 2) {
      if (b == target.first && static_cast<uint8_t>(text[p + 1]) == target.second) return p;
    } else if (b == target.second || b == target.third) {
      return p;
    }
  }
  return kNone;
}

}  // namespace

AnsiLikePattern::AnsiLikePattern(std::string_view pattern, char escape, const LikeOptions& options)
    : code_page_(options.code_page != 0 ? options.code_page : nls::SystemAnsiCodePage()),
      lcid_(options.lcid),
      case_insensitive_(options.case_insensitive) {
  lead_bytes_ = &nls::DbcsLeadBytes(code_page_);
  pattern_copy_.reserve(pattern.size());
  AnsiCompiler(*lead_bytes_, options, code_page_, pattern_copy_, program_).Compile(pattern, escape);
}

bool AnsiLikePattern::Matches(std::string_view text) const {
  const nls::LeadByteTable& lead = *lead_bytes_;
  const uint8_t* program = program_.data();
  const size_t size = text.size();
  size_t pc = 0;
  size_t pos = 0;
  // Only the most recent scan entered is ever resumed: once a later "%" has
  // been reached, moving an earlier one further along cannot help, because
  // the later "%" could take up that text itself. `resume` is where the
  // search for its next occurrence goes on (kNone: no other occurrence).
  size_t scan_pc = kNone;
  size_t resume = kNone;
  for (;;) {
    bool ok = true;
    const uint8_t op = program[pc];
    switch (op) {
      case kOpEnd: return true;
      case kOpAnchor:
        ok = pos == size;
        pc += 1;
        break;
      case kOpScan: {
        const ScanTarget target = ReadScan(program + pc);
        scan_pc = pc;
        const size_t remaining = size - pos;
        if (remaining < target.width) return false;
        if (remaining == target.width) {
          // The only place left: the rest of the text must be the target.
          const std::string_view rest = text.substr(pos);
          bool same = static_cast<uint8_t>(rest[0]) == target.first &&
                      (target.width == 1 || static_cast<uint8_t>(rest[1]) == target.second);
          if (!same && case_insensitive_ && target.width == 1) {
            const char own = static_cast<char>(target.first);
            same =
                nls::CompareStringAnsi(lcid_, nls::kNormIgnoreCase, rest, std::string_view(&own, 1), code_page_) == 0;
          }
          if (!same) return false;
          pos = size;
          resume = kNone;
        } else {
          const size_t found = FindTarget(lead, target, text, pos, size - target.width);
          if (found == kNone) return false;
          pos = found + target.width;
          resume = pos;
        }
        pc += kScanSize;
        break;
      }
      case kOpSkip: {
        const size_t count = GetU16(program + pc + 1);
        for (size_t k = 0; k < count && ok; ++k) {
          if (pos < size) {
            pos += CharWidth(lead, text, pos);
          } else {
            ok = false;
          }
        }
        pc += 3;
        break;
      }
      case kOpLiteral1:
      case kOpLiteral1 + 1:
      case kOpLiteral1 + 2:
      case kOpLiteral1 + 3: {
        const size_t length = op - kOpLiteral1 + 1;
        ok = size - pos >= length && std::memcmp(text.data() + pos, program + pc + 1, length) == 0;
        pos += length;
        pc += 1 + length;
        break;
      }
      case kOpLiteralRun: {
        const size_t length = GetU16(program + pc + 1);
        const std::string_view literal(pattern_copy_.data() + GetU64(program + pc + 3), length);
        if (size - pos < length) {
          ok = false;
        } else {
          const std::string_view part = text.substr(pos, length);
          ok = part == literal || (case_insensitive_ &&
                                   nls::CompareStringAnsi(lcid_, nls::kNormIgnoreCase, part, literal, code_page_) == 0);
        }
        pos += length;
        pc += 11;
        break;
      }
      default: std::fputs("ERROR in pattern match pcode\n", stderr); return false;
    }
    if (ok) continue;
    if (scan_pc == kNone || resume == kNone) return false;
    const ScanTarget target = ReadScan(program + scan_pc);
    const size_t found = FindTarget(lead, target, text, resume, size - target.width);
    if (found == kNone) return false;
    pos = found + target.width;
    resume = pos;
    pc = scan_pc + kScanSize;
  }
}

}  // namespace tabulon::engine

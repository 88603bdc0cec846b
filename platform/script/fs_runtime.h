// The compiled program of a script: its units' trees with names resolved
// to slots, and what running it needs. Internal to the script engine.
#pragma once

namespace tabulon::fs {

class TfsProgram {
 public:
  virtual ~TfsProgram() = default;
};

}  // namespace tabulon::fs

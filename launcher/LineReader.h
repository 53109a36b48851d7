// Lines of a file read through ReadFile the way a text-mode stream hands them out: a CR LF pair
// arrives as a single LF (a lone CR stays as it is), a CTRL+Z (0x1A) ends the file, and a line
// longer than the caller's buffer comes in pieces.
#pragma once

#include "../platform/win32.h"

class LineReader {
 public:
  // Reads from `file`, which the caller keeps open while the reader is used and closes itself.
  explicit LineReader(HANDLE file) : file_(file) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Fills `line` with the next piece, zero-terminated: at most capacity - 1 characters, ending
  // after the first LF. False when no character is left or a read fails; `line` is then untouched.
  bool ReadLine(char* line, int capacity);

 private:
  // The next character of the file, or -1 at its end.
  int Next();
  bool Fill();

  HANDLE file_;
  char buffer_[512];
  DWORD length_ = 0;
  DWORD position_ = 0;
  bool ended_ = false;
};

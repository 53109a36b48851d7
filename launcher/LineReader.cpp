#include "LineReader.h"

namespace {

constexpr unsigned char kEndOfFile = 0x1A;  // CTRL+Z

}  // namespace

bool LineReader::Fill() {
  if (ended_) return false;
  position_ = 0;
  length_ = 0;
  if (!ReadFile(file_, buffer_, sizeof(buffer_), &length_, nullptr) || length_ == 0) {
    ended_ = true;
    length_ = 0;
    return false;
  }
  return true;
}

int LineReader::Next() {
  if (position_ == length_ && !Fill()) return -1;
  unsigned char c = static_cast<unsigned char>(buffer_[position_++]);
  if (c == kEndOfFile) {
    // Text mode reads nothing at or after this character.
    ended_ = true;
    position_ = length_ = 0;
    return -1;
  }
  if (c != '\r') return c;
  // The LF of a CR LF pair may start the next block of the file.
  if (position_ == length_ && !Fill()) return '\r';
  if (buffer_[position_] != '\n') return '\r';
  ++position_;
  return '\n';
}

bool LineReader::ReadLine(char* line, int capacity) {
  if (capacity < 2) return false;
  int count = 0;
  while (count < capacity - 1) {
    int c = Next();
    if (c < 0) break;
    line[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (count == 0) return false;
  line[count] = '\0';
  return true;
}

/*
 * Frames a report as a fixed header followed by the path's characters without a terminator, and
 * parses such frames back out of the collected bytes. Writer and reader share one header layout,
 * so a change to it has to reach both.
 */
#include "ChildReport.h"

#include <cstring>

namespace {

constexpr DWORD kRecordMark = 0x5256415A;  // "ZAVR"

struct RecordHeader {
  DWORD mark;
  DWORD outcome;
  DWORD code;
  DWORD pathChars;
};

// One WriteFile may take only part of the data, so the rest is offered again; a success with zero
// bytes counts as failure, or the loop would not end.
bool WriteAll(HANDLE pipe, const void* data, DWORD size) {
  const char* at = static_cast<const char*>(data);
  while (size) {
    DWORD written = 0;
    if (!WriteFile(pipe, at, size, &written, nullptr) || !written) return false;
    at += written;
    size -= written;
  }
  return true;
}

}  // namespace

bool WriteChildReport(HANDLE pipe, ChildOutcome outcome, DWORD code, const wchar_t* dllPath) {
  RecordHeader header = {kRecordMark, static_cast<DWORD>(outcome), code, static_cast<DWORD>(lstrlenW(dllPath))};
  return WriteAll(pipe, &header, sizeof(header)) && WriteAll(pipe, dllPath, header.pathChars * sizeof(wchar_t));
}

bool LastChildReport(const std::string& bytes, ChildReport* report) {
  bool found = false;
  for (size_t at = 0; bytes.size() - at >= sizeof(RecordHeader);) {
    RecordHeader header;
    std::memcpy(&header, bytes.data() + at, sizeof(header));
    if (header.mark != kRecordMark) break;
    size_t textBytes = static_cast<size_t>(header.pathChars) * sizeof(wchar_t);
    // A record cut short ends the scan before `report` is touched, so the previous whole record
    // stands.
    if (bytes.size() - at - sizeof(header) < textBytes) break;
    at += sizeof(header);
    report->outcome = static_cast<ChildOutcome>(header.outcome);
    report->code = header.code;
    report->dllPath.assign(reinterpret_cast<const wchar_t*>(bytes.data() + at), header.pathChars);
    at += textBytes;
    found = true;
  }
  return found;
}

// The time until a property sheet has shown both of its first two pages painted. A message hook
// of this thread (WH_GETMESSAGE: WM_PAINT is retrieved, never sent, so a WH_CALLWNDPROCRET hook
// would not see it) follows every sheet the thread opens: once the sheet and every visible window
// in it have handled their WM_PAINT with the first page up, it selects the second page; once that
// has painted too, it takes the time and presses OK. The sheet then closes as a person's OK
// closes it, untimed.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

// What the sheet showed, read once both pages had painted: its caption, each text of the first
// page by control, and the second page's list.
struct SheetTexts {
  struct Control {
    int id;
    std::string text;
    bool ownFont;   // drawn in a font of its own, not the page's
    LOGFONTA font;  // that font
  };
  struct Column {
    std::string title;
    int width;
  };
  std::string caption;
  std::vector<Control> firstPage;
  int bitmapId = -1;  // the first page's picture
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
};

class PaintWatch {
 public:
  PaintWatch();  // hooks this thread
  ~PaintWatch();
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;

  // Counts from now for the next sheet; with `texts`, reads what that sheet shows into it.
  void Start(SheetTexts* texts = nullptr);
  // Seconds from Start until both pages had painted; fails the benchmark when they never did.
  double Seconds() const;

  // For the hook.
  void Retrieved(const MSG& message);

 private:
  void Advance(HWND sheet);

  HHOOK hook_ = nullptr;
  double start_ = 0;
  double painted_ = -1;
  int stage_ = 0;  // 0: waiting for the first page, 1: for the second, 2: done
  SheetTexts* texts_ = nullptr;
};

// The sysop's screen in the "DIRECT" display mode: the framed banner on
// rows 1 to 4, the print region of rows 5 to 23, and the status bar on
// rows 24 and 25, written straight into video memory. In the other mode
// the same texts are printed as ordinary lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/exit_info.h"
#include "config/door_config.h"
#include "logging/activity_log.h"
#include "platform/platform.h"
#include "term/caller_io.h"

namespace term {

std::string bannerLine1();
// The fifteen marks under "Upd: S T F P L " for a configuration.
std::string updateMarks(const config::DoorConfig& config);
std::string statusLine1(const bbsfiles::ExitInfoRecord& caller);
std::string statusLine2(const bbsfiles::ExitInfoRecord& caller, std::string_view marks);

// Writes text into video memory from (row, col) on; the text runs on into
// the next row, and whatever falls past the screen memory is dropped.
void writeDirect(platform::TextScreen& screen, std::string_view text, int row, int col,
                 std::uint8_t attribute, int page);
// The interior of a window: columns left..right, rows top..bottom.
struct WindowRect {
  int left, top, right, bottom;
  bool operator==(const WindowRect&) const = default;
};
// The sizes an exploding window is drawn at, from near its centre out to
// the full size.
std::vector<WindowRect> explodingSizes(const WindowRect& full);
// How a window is drawn: the frame style (WINDOWFRAME), the flags (bit 0
// exploding, above 1 a shadow) and the colours.
struct WindowLook {
  int frame, flags, foreground, background;
};
// A framed box around the interior.
void drawWindow(platform::TextScreen& screen, const WindowRect& interior, std::string_view title,
                const WindowLook& look, int page);

class LocalScreen {
 public:
  static constexpr int kRegionTop = 5;
  static constexpr int kRegionBottom = 23;

  LocalScreen(platform::Platform& platform, const config::DoorConfig& config,
              const bbsfiles::ExitInfoRecord& caller, CallerIo& io, logging::ActivityLog& log);

  // The cursor at row 1, column 1 and shown, as the door starts.
  void homeCursor();
  // Text through the console alone, in any display mode: nothing goes to
  // the caller or to the driver.
  void teletype(std::string_view text);
  void showBanner();
  void showStatusBar();
  void setPrintRegion();
  void saveCursor();
  // Page 1 taken for the chat and for the DOS shell: the cursor saved, the
  // page shown, cleared, the cursor at its top left. The chat's cursor is
  // shown; the shell's notice is written through the console.
  void openChatPage();
  void openShellPage(std::string_view notice);
  void restoreScreen();
  // The active page blanked, the cursor at its top left.
  void clearScreen();
  // Rows 5 to 23 blanked in "DIRECT" mode; banner and status bar stay.
  void clearTextRegion();
  // The "Phone:" field on row 25.
  void showPhone(const std::string& number);
  std::uint8_t textAttribute() const;

 private:
  void openScratchPage();

  platform::Platform& platform_;
  const config::DoorConfig& config_;
  const bbsfiles::ExitInfoRecord& caller_;
  CallerIo& io_;
  logging::ActivityLog& log_;
  std::string marks_ = std::string(15, ' ');
  platform::CursorPos saved_;
};

}  // namespace term

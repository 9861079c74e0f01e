#pragma once

// The classes of the bytes of a window, as the fast way's classifiers give them: one mask a
// class, bit i for byte i of the window.

#include <cstdint>

namespace quillon {

/// The bytes a classifier classifies at once.
inline constexpr std::uint32_t kWindowSize = 64;

/// The classes of the bytes of a window. Bytes below 0x20 and spaces are always classified; the
/// others, tabs included, only where they are named (ByteClass below). Without the tab class,
/// tabs count as controls.
template <class Mask = std::uint64_t>
struct ByteClasses {
  Mask control = 0;  // below 0x20 and not a classified tab: a line end, or a byte not taken
  Mask space = 0;
  Mask tab = 0;
  Mask dot = 0;
  Mask quote = 0;
  Mask comma = 0;
  Mask asterisk = 0;
};

/// The optional classes, as flags: a layout classifies the bytes its patterns name, and tabs
/// once a list has shown one.
enum ByteClass : unsigned {
  kDotClass = 1,
  kQuoteClass = 2,
  kCommaClass = 4,
  kAsteriskClass = 8,
  kTabClass = 16,
};

/// Every optional class at once.
inline constexpr unsigned kEveryClass =
    kDotClass | kQuoteClass | kCommaClass | kAsteriskClass | kTabClass;

}  // namespace quillon

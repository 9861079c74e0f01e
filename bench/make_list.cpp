// Writes a deterministic echo list in one layout to standard output, for the benchmark:
//   quillon_make_list LAYOUT BYTES [SEED]
// Entries look like real ones: tags of 4 to 20 bytes, separators of dots and spaces, descriptions
// of a few words, CR LF line ends, now and then a heading or a blank line that the layout skips.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "random.h"

namespace {

const char* const kWords[] = {"General",  "talk",     "about", "Africa", "boards",  "the",
                              "C",        "Pascal",   "net",   "news",   "echo",    "files",
                              "support",  "regional", "and",   "for",    "users",   "Amiga",
                              "hardware", "sale",     "chat",  "local",  "weather", "sysops"};

using quillon_bench::Random;

std::string make_tag(Random& random) {
  static const char kTagBytes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
  std::string tag;
  const std::uint32_t length = 4 + random.below(17);
  for (std::uint32_t i = 0; i < length; ++i) tag += kTagBytes[random.below(sizeof kTagBytes - 1)];
  return tag;
}

std::string make_description(Random& random) {
  std::string text;
  const std::uint32_t words = 2 + random.below(5);
  for (std::uint32_t i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    text += kWords[random.below(sizeof kWords / sizeof kWords[0])];
  }
  return text;
}

std::string make_separator(Random& random) {
  std::string separator(1, ' ');
  separator.append(2 + random.below(12), random.below(4) == 0 ? ' ' : '.');
  return separator + ' ';
}

// One entry, or now and then a line the layout passes over.
std::string make_entry(char layout, Random& random) {
  const std::uint32_t roll = random.below(100);
  if (roll == 0) return "\r\n";
  if (roll == 1)
    return layout == 'B' ? " -- " + make_description(random) + " --\r\n"
                         : "; " + make_description(random) + "\r\n";
  const std::string tag = make_tag(random);
  const std::string description = make_description(random);
  switch (layout) {
    case 'A':
      return tag + make_separator(random) + description + "\r\n";
    case 'B':
      return tag + "\r\n " + description + "\r\n";
    case 'C':
      return tag + std::string(1 + random.below(10), ' ') + '"' + description + "\"\r\n";
    case 'D':
      return '"' + tag + "\",\"" + description + "\"\r\n";
    case 'E':
      return '"' + tag + "\"," + description + "\r\n";
    default:
      return (random.below(2) ? "** " : "   ") + tag + make_separator(random) + description +
             "\r\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argv[1][0] < 'A' || argv[1][0] > 'F' || argv[1][1] != '\0') {
    std::fputs("usage: quillon_make_list LAYOUT BYTES [SEED]\n", stderr);
    return 2;
  }
  const char layout = argv[1][0];
  const std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
  Random random{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};
  std::string block;
  std::uint64_t written = 0;
  while (written < size) {
    block.clear();
    while (block.size() < (1u << 20) && written + block.size() < size) {
      block += make_entry(layout, random);
    }
    if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) return 1;
    written += block.size();
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

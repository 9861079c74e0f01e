// Writes a deterministic echo list in one layout to standard output, for the benchmark:
//   quillon_make_list LAYOUT BYTES [SEED [SHAPE]]
// Entries look like real ones: tags of 4 to 20 bytes, separators of dots and spaces, descriptions
// of a few words, CR LF line ends, now and then a heading or a blank line that the layout skips.
// SHAPE makes the other lists users have (bench/shapes.sh measures them):
//   plain   the above (the default);
//   tabs    the same list with a tab for the first space after the first word of every line: in
//           layouts E and F part of the separator, in A and C part of the tag, in B and D part
//           of the description; its twin with spaces is the plain list of the same seed;
//   long    descriptions of many words: lines of 80 to 300 bytes;
//   short   lines of 8 to 15 bytes: tags of 2 to 4 bytes, one short word;
//   runs    separators of 20 to 40 dots and spaces, and up to 10 spaces after the description;
//   sizeN   every entry line N bytes long, its CR LF included (N from 16 to 998).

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

enum class Shape { Plain, Tabs, Long, Short, Runs, Size };

struct ListShape {
  Shape shape = Shape::Plain;
  std::uint32_t size = 0;  // the line size of Shape::Size
};

std::string make_tag(Random& random) {
  static const char kTagBytes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
  std::string tag;
  const std::uint32_t length = 4 + random.below(17);
  for (std::uint32_t i = 0; i < length; ++i) tag += kTagBytes[random.below(sizeof kTagBytes - 1)];
  return tag;
}

std::string make_description(Random& random, std::uint32_t fewest = 2, std::uint32_t more = 5) {
  std::string text;
  const std::uint32_t words = fewest + random.below(more);
  for (std::uint32_t i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    text += kWords[random.below(sizeof kWords / sizeof kWords[0])];
  }
  return text;
}

std::string make_separator(Random& random, std::uint32_t fewest = 2, std::uint32_t more = 12) {
  std::string separator(1, ' ');
  separator.append(fewest + random.below(more), random.below(4) == 0 ? ' ' : '.');
  return separator + ' ';
}

// A word of `size` bytes or fewer, at least 2.
std::string make_word(Random& random, std::uint32_t fewest, std::uint32_t more) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  std::string word;
  const std::uint32_t length = fewest + random.below(more);
  for (std::uint32_t i = 0; i < length; ++i) word += kLetters[random.below(26)];
  return word;
}

// The first space after the first byte that is not a space, in each line of `entry`, becomes a
// tab.
std::string with_tabs(std::string entry) {
  bool seen_text = false;
  bool done = false;
  for (char& c : entry) {
    if (c == '\n') {
      seen_text = done = false;
    } else if (c == ' ' && seen_text && !done) {
      c = '\t';
      done = true;
    } else if (c != ' ' && c != '\r') {
      seen_text = true;
    }
  }
  return entry;
}

// The layout's entry of `tag` and `description`, with `separator` where the layout has one.
std::string entry_of(char layout, Random& random, const std::string& tag,
                     const std::string& description, const std::string& separator) {
  switch (layout) {
    case 'A':
      return tag + separator + description + "\r\n";
    case 'B':
      return tag + "\r\n" + separator.substr(0, separator.size() - 1) + ' ' + description + "\r\n";
    case 'C':
      return tag + separator + '"' + description + "\"\r\n";
    case 'D':
      return '"' + tag + "\"," + separator.substr(1, separator.size() - 2) + '"' + description +
             "\"\r\n";
    case 'E':
      return '"' + tag + "\"," + separator.substr(1, separator.size() - 2) + description + "\r\n";
    default:
      return (random.below(2) ? "** " : "   ") + tag + separator + description + "\r\n";
  }
}

// An entry every line of which, its CR LF included, is `size` bytes long.
std::string make_sized_entry(char layout, Random& random, std::uint32_t size) {
  const std::string tag = make_tag(random).substr(0, 8);
  // The bytes of the longest line that are not the description's.
  const std::size_t around = layout == 'B' ? 3 : entry_of(layout, random, tag, "", " ").size();
  std::string description;
  while (description.size() + around < size) {
    description += make_word(random, 2, 7);
    description += ' ';
  }
  description.resize(size - around);
  if (description.back() == ' ') description.back() = 'x';
  std::string entry = entry_of(layout, random, tag, description, " ");
  if (layout == 'B')
    entry = tag + std::string(size - 2 - tag.size(), 'x') + entry.substr(tag.size());
  if (layout == 'F') entry.replace(0, 3, "** ");
  return entry;
}

// One entry, or now and then a line the layout passes over.
std::string make_entry(char layout, Random& random, const ListShape& shape) {
  if (shape.shape == Shape::Size) return make_sized_entry(layout, random, shape.size);
  const std::uint32_t roll = random.below(100);
  if (roll == 0) return "\r\n";
  if (roll == 1)
    return layout == 'B' ? " -- " + make_description(random) + " --\r\n"
                         : "; " + make_description(random) + "\r\n";
  switch (shape.shape) {
    case Shape::Long: {
      const std::string tag = make_tag(random);
      return entry_of(layout, random, tag, make_description(random, 12, 38),
                      layout == 'B' ? " " : make_separator(random));
    }
    case Shape::Short: {
      const std::string tag = make_word(random, 2, 3);
      const std::string description = make_word(random, 2, 4);
      return entry_of(layout, random, tag, description, layout == 'A' ? " . " : " ");
    }
    case Shape::Runs: {
      const std::string tag = make_tag(random);
      const std::string description = make_description(random) + std::string(random.below(11), ' ');
      return entry_of(layout, random, tag, description, make_separator(random, 20, 21));
    }
    default:
      break;
  }
  const std::string tag = make_tag(random);
  const std::string description = make_description(random);
  std::string entry;
  switch (layout) {
    case 'A':
      entry = tag + make_separator(random) + description + "\r\n";
      break;
    case 'B':
      entry = tag + "\r\n " + description + "\r\n";
      break;
    case 'C':
      entry = tag + std::string(1 + random.below(10), ' ') + '"' + description + "\"\r\n";
      break;
    case 'D':
      entry = '"' + tag + "\",\"" + description + "\"\r\n";
      break;
    case 'E':
      entry = '"' + tag + "\"," + description + "\r\n";
      break;
    default:
      entry =
          (random.below(2) ? "** " : "   ") + tag + make_separator(random) + description + "\r\n";
      break;
  }
  return shape.shape == Shape::Tabs ? with_tabs(entry) : entry;
}

bool parse_shape(const char* name, ListShape& shape) {
  const std::string text = name;
  if (text == "plain")
    shape.shape = Shape::Plain;
  else if (text == "tabs")
    shape.shape = Shape::Tabs;
  else if (text == "long")
    shape.shape = Shape::Long;
  else if (text == "short")
    shape.shape = Shape::Short;
  else if (text == "runs")
    shape.shape = Shape::Runs;
  else if (text.rfind("size", 0) == 0) {
    shape.shape = Shape::Size;
    shape.size = static_cast<std::uint32_t>(std::strtoul(text.c_str() + 4, nullptr, 10));
    return shape.size >= 16 && shape.size <= 998;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ListShape shape;
  if (argc < 3 || argv[1][0] < 'A' || argv[1][0] > 'F' || argv[1][1] != '\0' ||
      (argc > 4 && !parse_shape(argv[4], shape))) {
    std::fputs("usage: quillon_make_list LAYOUT BYTES [SEED [SHAPE]]\n", stderr);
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
      block += make_entry(layout, random, shape);
    }
    if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) return 1;
    written += block.size();
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

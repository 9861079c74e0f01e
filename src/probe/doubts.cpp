#include "probe/doubts.h"

#include <algorithm>
#include <array>

#include "reader/layouts.h"

namespace quillon {

namespace {

constexpr bool is_letter_or_digit(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte >= 0x80;  // a letter of some 8-bit encoding
}

bool holds(std::string_view text, char byte) {
  return text.find(byte) != std::string_view::npos;
}

// The classes of a tag's bytes, one bit a class, looked up a byte at a time: tags are short,
// and one pass finds them all.
enum : std::uint8_t { kTagPunctuation = 1, kLetterOrDigit = 2 };

constexpr std::array<std::uint8_t, 256> kTagClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (const char c : {' ', '"', ',', '\t'}) {
    classes[static_cast<unsigned char>(c)] = kTagPunctuation;
  }
  for (std::size_t byte = 0; byte < classes.size(); ++byte) {
    if (is_letter_or_digit(static_cast<unsigned char>(byte))) classes[byte] = kLetterOrDigit;
  }
  return classes;
}();

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

bool is_heading(std::string_view tag) {
  static constexpr std::array<std::string_view, 7> kHeadings = {
      "tag", "areatag", "area", "echo", "echotag", "name", "area tag"};
  return std::any_of(kHeadings.begin(), kHeadings.end(),
                     [&](std::string_view heading) { return equals_ignoring_case(tag, heading); });
}

}  // namespace

std::uint8_t line_classes(std::string_view line) {
  return static_cast<std::uint8_t>((holds(line, '"') ? kQuoteByte : 0) |
                                   (holds(line, '\t') ? kTabByte : 0));
}

DoubtSet tag_doubts(std::string_view tag) {
  if (tag.empty()) return doubt_bit(Doubt::EmptyTag);
  DoubtSet doubts = 0;
  std::uint8_t classes = 0;
  for (const char byte : tag) classes |= kTagClasses[static_cast<unsigned char>(byte)];
  // Only a tag between quotes (D, E) can hold a space.
  if ((classes & kTagPunctuation) != 0) doubts |= doubt_bit(Doubt::TagPunctuation);
  if ((classes & kLetterOrDigit) == 0) doubts |= doubt_bit(Doubt::TagWithoutLetters);
  if (tag.front() == ';' || tag.front() == '#' || tag.starts_with("//") || tag.starts_with("--") ||
      equals_ignoring_case(tag, "rem")) {
    doubts |= doubt_bit(Doubt::TagLikeComment);
  }
  if (tag.front() == '*') doubts |= doubt_bit(Doubt::TagLedByAsterisk);
  return doubts;
}

// Layout F's stand-in for a missing description is the one text that lies outside the line.
DoubtSet description_doubts(std::string_view description, std::uint8_t classes) {
  if (description.data() == kNoDescription.data()) return doubt_bit(Doubt::NotAvailable);
  if (description.empty()) return doubt_bit(Doubt::EmptyDescription);
  DoubtSet doubts = 0;
  // A dot, then another or a space: what a separator of dots leaves (".NET" is a word).
  const char front = description.front();
  if (front == '.' &&
      (description.size() == 1 || description[1] == '.' || is_white_space(description[1]))) {
    doubts |= doubt_bit(Doubt::DescriptionDots);
  }
  if (front == ';' || front == ',' || front == ':' || front == '|') {
    doubts |= doubt_bit(Doubt::DescriptionPunctuation);
  }
  if ((classes & kQuoteByte) != 0) {
    if (description.size() >= 2 && front == '"' && description.back() == '"') {
      doubts |= doubt_bit(Doubt::DescriptionQuoted);
    }
    std::size_t quotes = 0;
    for (std::size_t at = description.find('"'); at != std::string_view::npos;
         at = description.find('"', at + 1)) {
      ++quotes;
    }
    if (quotes % 2 == 1) doubts |= doubt_bit(Doubt::DescriptionStrayQuote);
  }
  if ((classes & kTabByte) != 0 && holds(description, '\t')) {
    doubts |= doubt_bit(Doubt::DescriptionTab);
  }
  return doubts;
}

std::string_view doubt_text(Doubt doubt) {
  switch (doubt) {
    case Doubt::TagPunctuation:
      return "a tag that holds a space, a quote, a comma or a tab";
    case Doubt::TagLikeComment:
      return "a tag that looks like a comment (;, #, //, --, REM)";
    case Doubt::TagWithoutLetters:
      return "a tag without a letter or a digit (a marker or a rule)";
    case Doubt::TagLedByAsterisk:
      return "a tag led by an asterisk (layout F's marker)";
    case Doubt::EmptyTag:
      return "an empty tag";
    case Doubt::HeaderRow:
      return "a header row as the first area";
    case Doubt::DescriptionDots:
      return "a description that begins with the separator's dots";
    case Doubt::DescriptionPunctuation:
      return "a description led by a separator's ; , : or |";
    case Doubt::DescriptionQuoted:
      return "a description in quotes of its own";
    case Doubt::DescriptionStrayQuote:
      return "a description with an unpaired quote";
    case Doubt::DescriptionUnclosed:
      return "a description without its closing quote";
    case Doubt::DescriptionTab:
      return "a description that holds a tab";
    case Doubt::EmptyDescription:
      return "an empty description";
    case Doubt::NotAvailable:
      return "\"Not available\" for a missing description";
    case Doubt::LongLine:
      return "an area from a line over 998 bytes, or from its rest";
    case Doubt::WrappedDescription:
      return "an indented line passed over after a description (a wrapped description)";
    case Doubt::AsteriskLinePassedOver:
      return "a \"* TAG\" line passed over (one asterisk, then a space)";
  }
  return "";
}

DoubtSet record_doubts(InputFormat format, const AreaRecord& record, std::string_view line,
                       DoubtSet fields, bool first) {
  DoubtSet doubts = fields;
  // Layout C keeps the quotes around a description: they are its own.
  if (format == InputFormat::C) doubts &= ~doubt_bit(Doubt::DescriptionQuoted);
  if (first && is_heading(record.areatag)) doubts |= doubt_bit(Doubt::HeaderRow);
  const std::string_view description = record.areadescription;
  if (format == InputFormat::D && !description.empty()) {
    // The description lies in the line; what follows it there, past any spaces, is its
    // closing quote.
    std::string_view after = line.substr(
        static_cast<std::size_t>(description.data() + description.size() - line.data()));
    after.remove_prefix(std::min(after.find_first_not_of(' '), after.size()));
    if (after.empty() || after.front() != '"') doubts |= doubt_bit(Doubt::DescriptionUnclosed);
  }
  return doubts;
}

DoubtSet passed_over_doubts(InputFormat format, std::string_view line, bool after_record) {
  std::string_view rest = without_newline(line);
  const std::size_t indent = std::min(rest.find_first_not_of(" \t"), rest.size());
  const bool indented = indent > 0 && indent < rest.size();
  rest.remove_prefix(indent);
  if (format == InputFormat::B && after_record && indented && line.front() == ' ') {
    return doubt_bit(Doubt::WrappedDescription);
  }
  // A lone asterisk, white space, then a word that could be a tag: two bytes or more, led by a
  // letter or a digit.
  if (format == InputFormat::F && rest.size() >= 3 && rest[0] == '*' &&
      (rest[1] == ' ' || rest[1] == '\t')) {
    rest.remove_prefix(1);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (rest.size() >= 2 && is_letter_or_digit(static_cast<unsigned char>(rest[0])) &&
        !is_white_space(rest[1])) {
      return doubt_bit(Doubt::AsteriskLinePassedOver);
    }
  }
  return 0;
}

}  // namespace quillon

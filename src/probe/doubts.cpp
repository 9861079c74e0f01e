#include "probe/doubts.h"

#include <algorithm>
#include <array>

#include "reader/layouts.h"

namespace quillon {

namespace {

bool is_letter_or_digit(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte >= 0x80;  // a letter of some 8-bit encoding
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

DoubtSet tag_doubts(std::string_view tag, bool first) {
  if (tag.empty()) return doubt_bit(Doubt::EmptyTag);
  DoubtSet doubts = 0;
  if (tag.find_first_of(" \",\t") != std::string_view::npos)
    doubts |= doubt_bit(Doubt::TagPunctuation);
  if (tag.front() == ';' || tag.front() == '#' || tag.starts_with("//") || tag.starts_with("--") ||
      equals_ignoring_case(tag, "rem")) {
    doubts |= doubt_bit(Doubt::TagLikeComment);
  }
  if (std::none_of(tag.begin(), tag.end(), [](char byte) {
        return is_letter_or_digit(static_cast<unsigned char>(byte));
      })) {
    doubts |= doubt_bit(Doubt::TagWithoutLetters);
  }
  if (tag.front() == '*') doubts |= doubt_bit(Doubt::TagLedByAsterisk);
  static constexpr std::array<std::string_view, 7> kHeadings = {
      "tag", "areatag", "area", "echo", "echotag", "name", "area tag"};
  if (first && std::any_of(kHeadings.begin(), kHeadings.end(), [&](std::string_view heading) {
        return equals_ignoring_case(tag, heading);
      })) {
    doubts |= doubt_bit(Doubt::HeaderRow);
  }
  return doubts;
}

DoubtSet description_doubts(InputFormat format, const AreaRecord& record, std::string_view line) {
  const std::string_view description = record.areadescription;
  if (format == InputFormat::F && description.data() == kNoDescription.data()) {
    return doubt_bit(Doubt::NotAvailable);
  }
  if (description.empty()) return doubt_bit(Doubt::EmptyDescription);
  DoubtSet doubts = 0;
  // A dot, then another or a space: what a separator of dots leaves (".NET" is a word).
  if (description.front() == '.' &&
      (description.size() == 1 || description[1] == '.' || is_white_space(description[1]))) {
    doubts |= doubt_bit(Doubt::DescriptionDots);
  }
  if (std::string_view(";,:|").find(description.front()) != std::string_view::npos) {
    doubts |= doubt_bit(Doubt::DescriptionPunctuation);
  }
  const auto quotes = std::count(description.begin(), description.end(), '"');
  // Layout C keeps the quotes around a description: they are its own.
  if (format != InputFormat::C && description.size() >= 2 && description.front() == '"' &&
      description.back() == '"') {
    doubts |= doubt_bit(Doubt::DescriptionQuoted);
  }
  if (quotes % 2 == 1) doubts |= doubt_bit(Doubt::DescriptionStrayQuote);
  if (description.find('\t') != std::string_view::npos) doubts |= doubt_bit(Doubt::DescriptionTab);
  if (format == InputFormat::D) {
    // The description lies in the line; what follows it there, past any spaces, is its
    // closing quote.
    std::string_view after = line.substr(
        static_cast<std::size_t>(description.data() + description.size() - line.data()));
    after.remove_prefix(std::min(after.find_first_not_of(' '), after.size()));
    if (after.empty() || after.front() != '"') doubts |= doubt_bit(Doubt::DescriptionUnclosed);
  }
  return doubts;
}

}  // namespace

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
                       bool first) {
  return tag_doubts(record.areatag, first) | description_doubts(format, record, line);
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

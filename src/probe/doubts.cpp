#include "probe/doubts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "reader/layouts.h"

namespace quillon {

static_assert(kDoubtKinds == static_cast<std::size_t>(Doubt::AsteriskLinePassedOver) + 1);

namespace {

constexpr bool is_letter_or_digit(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte >= 0x80;  // a letter of some 8-bit encoding
}

constexpr bool is_lower(char byte) {
  return byte >= 'a' && byte <= 'z';
}

bool holds(std::string_view text, char byte) {
  return text.find(byte) != std::string_view::npos;
}

// The classes of a tag's bytes, one bit a class, looked up a byte at a time: tags are short,
// and one pass finds them all. Punctuation here is what no area tag holds but prose, code,
// mail headers and other columns do.
enum : std::uint8_t { kTagPunctuation = 1, kLetterOrDigit = 2, kLetter = 4, kLowerCase = 8 };

constexpr std::array<std::uint8_t, 256> kTagClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (const char c : std::string_view(" \"',\t;:()[]{}<>=|\\`@")) {
    classes[static_cast<unsigned char>(c)] = kTagPunctuation;
  }
  for (std::size_t byte = 0; byte < classes.size(); ++byte) {
    const auto c = static_cast<unsigned char>(byte);
    if (is_letter_or_digit(c)) classes[byte] = kLetterOrDigit;
    if (is_letter_or_digit(c) && !(c >= '0' && c <= '9')) classes[byte] |= kLetter;
    if (is_lower(static_cast<char>(c))) classes[byte] |= kLowerCase;
  }
  return classes;
}();

// Looked for from the end: a description that a separator's dots lead, as layout C makes of a
// line of layout A, has its words there, and the dots need not be passed.
bool holds_letter_or_digit(std::string_view text) {
  return std::any_of(text.rbegin(), text.rend(), [](char c) {
    return (kTagClasses[static_cast<unsigned char>(c)] & kLetterOrDigit) != 0;
  });
}

// The classes of a word's bytes: those of any byte, and those of every byte.
struct WordClasses {
  std::uint8_t any = 0;
  std::uint8_t all = 0xFF;
};

// Each byte's classes, and those it lacks above them: one OR a byte finds both.
constexpr std::array<std::uint16_t, 256> kClassesAndLacks = [] {
  std::array<std::uint16_t, 256> both{};
  for (std::size_t byte = 0; byte < both.size(); ++byte) {
    both[byte] = static_cast<std::uint16_t>(kTagClasses[byte] | (~kTagClasses[byte] & 0xFF) << 8);
  }
  return both;
}();

// Two bytes a step, which halves the loop's own work beside the lookups.
WordClasses classes_of(std::string_view word) {
  const auto of = [](char byte) { return kClassesAndLacks[static_cast<unsigned char>(byte)]; };
  unsigned both = 0;
  std::size_t at = 0;
  for (; word.size() - at >= 2; at += 2) both |= of(word[at]) | of(word[at + 1]);
  if (at < word.size()) both |= of(word[at]);
  return {static_cast<std::uint8_t>(both), static_cast<std::uint8_t>(~(both >> 8))};
}

// Whether a word is of letters alone, not all in capitals.
bool is_word_in_lower_case(WordClasses classes) {
  return (classes.all & kLetter) != 0 && (classes.any & kLowerCase) != 0;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return equals_ignoring_case(text, word); });
}

// The heading of a column, as a header row names it.
bool is_heading(std::string_view tag, std::string_view description) {
  return is_one_of(tag, {"tag", "areatag", "area", "echo", "echotag", "name", "area tag",
                         "area name", "areaname", "id", "conference"}) ||
         is_one_of(description, {"description", "desc", "areadescription", "area description",
                                 "title", "comment", "comments", "name"});
}

// A word of eight bytes at most, of letters alone, as one number, in lower case: its first byte
// the lowest, each with bit 5 set, which puts a capital in lower case and leaves a byte above
// 0x7F above it, which no common word holds.
constexpr std::uint64_t word_key(std::string_view word) {
  std::uint64_t key = 0;
  for (std::size_t at = word.size(); at-- > 0;) {
    key = key << 8 | (static_cast<unsigned char>(word[at]) | 0x20u);
  }
  return key;
}

// The same key of a word (not empty) that `after` follows in the line, read in one load where
// eight bytes from the word's start lie in them, on a machine that keeps the lowest byte first.
std::uint64_t word_key(std::string_view word, std::string_view after) {
  if (std::endian::native != std::endian::little || after.data() != word.data() + word.size() ||
      word.size() + after.size() < 8) {
    return word_key(word);
  }
  constexpr std::uint64_t kBit5 = 0x2020202020202020u;
  std::uint64_t bytes;
  std::memcpy(&bytes, word.data(), 8);
  return (bytes | kBit5) & (~std::uint64_t{0} >> (64 - 8 * word.size()));
}

// Words that begin lines of prose and of program sources, and are no area's tag in lower case.
constexpr std::string_view kCommonWords[] = {
    "about",   "alias",    "all",      "also",    "an",       "and",    "any",    "are",
    "as",      "assert",   "async",    "at",      "auto",     "await",  "be",     "because",
    "been",    "bool",     "break",    "but",     "by",       "can",    "case",   "catch",
    "cd",      "char",     "class",    "const",   "continue", "could",  "dear",   "def",
    "delete",  "did",      "do",       "done",    "double",   "echo",   "elif",   "else",
    "enum",    "esac",     "except",   "exit",    "export",   "extern", "false",  "fi",
    "final",   "finally",  "float",    "for",     "foreach",  "from",   "func",   "function",
    "goto",    "has",      "have",     "he",      "hello",    "her",    "here",   "hi",
    "him",     "how",      "i",        "if",      "import",   "in",     "inline", "int",
    "into",    "is",       "it",       "its",     "just",     "lambda", "let",    "like",
    "local",   "long",     "may",      "more",    "my",       "new",    "no",     "none",
    "not",     "now",      "null",     "of",      "on",       "or",     "other",  "our",
    "out",     "override", "package",  "pass",    "please",   "print",  "printf", "private",
    "public",  "raise",    "read",     "regards", "return",   "self",   "set",    "she",
    "shift",   "so",       "some",     "source",  "static",   "struct", "switch", "template",
    "test",    "than",     "thanks",   "that",    "the",      "their",  "them",   "then",
    "there",   "these",    "they",     "this",    "throw",    "to",     "true",   "try",
    "typedef", "unset",    "unsigned", "until",   "up",       "using",  "var",    "virtual",
    "void",    "was",      "we",       "were",    "what",     "when",   "which",  "while",
    "who",     "will",     "with",     "would",   "yield",    "you",    "your"};

// The words' numbers in a table of open addressing, each in the first free slot from where
// its hash points.
constexpr std::size_t kWordSlots = 512;

constexpr std::size_t word_slot(std::uint64_t key) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 55);
}

constexpr auto kCommonKeys = [] {
  std::array<std::uint64_t, kWordSlots> slots{};
  for (const std::string_view word : kCommonWords) {
    std::size_t slot = word_slot(word_key(word));
    while (slots[slot] != 0) slot = (slot + 1) % kWordSlots;
    slots[slot] = word_key(word);
  }
  return slots;
}();

// Whether a word of letters alone, which `after` follows, is a common one.
bool is_common_word(std::string_view word, std::string_view after) {
  if (word.size() > 8) return false;
  const std::uint64_t key = word_key(word, after);
  for (std::size_t slot = word_slot(key); kCommonKeys[slot] != 0; slot = (slot + 1) % kWordSlots) {
    if (kCommonKeys[slot] == key) return true;
  }
  return false;
}

// Whether `text` holds `count` spaces or more, counted as far as needed: eight bytes at a time
// while eight are left, for a paragraph's line is long.
bool holds_spaces(std::string_view text, std::size_t count) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kLow = 0x7F * kOnes;
  std::size_t spaces = 0, at = 0;
  for (; text.size() - at >= 8; at += 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, text.data() + at, 8);
    // The bytes that are spaces become zero; the top bit of each zero byte, and of no other,
    // is set in `marks`, and the bits' sum is the count.
    const std::uint64_t zeros = bytes ^ (' ' * kOnes);
    const std::uint64_t marks = ~(((zeros & kLow) + kLow) | zeros | kLow);
    spaces += static_cast<std::size_t>(((marks >> 7) * kOnes) >> 56);
    if (spaces >= count) return true;
  }
  for (; at < text.size(); ++at) spaces += text[at] == ' ';
  return spaces >= count;
}

// Whether a word of `classes`, and the text after it, read as prose or code: a word of letters
// alone, not all in capitals, one space, then text; and either the word a common one, or the
// text a sentence: ending as one does, or long.
bool reads_as_words(std::string_view word, WordClasses classes, std::string_view after) {
  if (word.empty() || word.size() > 24 || after.size() < 2 || after[0] != ' ' || after[1] == ' ' ||
      after[1] == '.' || after[1] == '\t' || !is_word_in_lower_case(classes)) {
    return false;
  }
  std::string_view rest = without_newline(after);
  while (rest.size() > 1 && rest.back() == ' ') rest.remove_suffix(1);
  const char last = rest.back();
  if (last == '.' || last == ',' || last == ';' || last == ':' || last == '!' || last == '?') {
    return true;
  }
  if (is_common_word(word, after)) return true;
  // A line of a paragraph: a word in lower case, then ten words or more; or one in title case,
  // then nine or more.
  const bool lower_case = is_lower(word.front());
  const bool title_case = !lower_case && word.size() >= 2 && is_lower(word[1]);
  const std::size_t words = lower_case ? 9 : 8;
  // So many words take twice as many bytes at least.
  return (lower_case || title_case) && rest.size() >= 2 * words && holds_spaces(rest, words);
}

// Whether a word could be an area's tag, and not a word of a sentence: letters with a
// lower-case one, maybe before a mark of a sentence, make a word, unless a separator follows
// it (dots, a tab, or spaces).
bool could_be_tag(std::string_view word, std::string_view after) {
  if (after.starts_with("\t") || after.starts_with("  ") || after.starts_with(" .")) return true;
  while (!word.empty() && holds(".,;:!?", word.back())) word.remove_suffix(1);
  return word.empty() || !is_word_in_lower_case(classes_of(word));
}

// Fields of another list: commas with no space after them, two or more; or two commas or more
// between fields of which one is a mail address, or one a number and another words ("Smith,
// 55, Oslo", where "Zones 1, 2, 3" is a description).
bool holds_columns(std::string_view text) {
  int commas = 0, tight = 0;
  bool address = false, number = false, words = false;
  std::size_t start = 0;
  for (std::size_t at = text.find(','); start <= text.size(); at = text.find(',', start)) {
    if (start > 0) {
      std::string_view field = text.substr(start, std::min(at, text.size()) - start);
      while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
      while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
      const bool digits = !field.empty() && std::all_of(field.begin(), field.end(), [](char c) {
        return c >= '0' && c <= '9';
      });
      address = address || holds(field, '@');
      number = number || digits;
      words = words || (!digits && holds_letter_or_digit(field));
    }
    if (at == std::string_view::npos) break;
    ++commas;
    if (at + 1 < text.size() && text[at + 1] != ' ') ++tight;
    start = at + 1;
  }
  return tight >= 2 || (commas >= 2 && (address || (number && words)));
}

// What may stand between layout D's quoted fields: a separator (a comma, a semicolon or a bar),
// and white space around it. Each byte is looked up once, for runs of spaces are long.
constexpr ByteSet kFieldSeparators = byte_set(",;|");
constexpr ByteSet kSeparatorsAndBlanks = byte_set(",;| \t\n");

// Layout D's text between its quoted fields or after them: a comma or a semicolon between
// spaces is a separator; anything more is dropped text.
bool holds_dropped_text(std::string_view text) {
  int separators = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!kSeparatorsAndBlanks[byte]) return true;
    separators += kFieldSeparators[byte];
  }
  return separators > 1;
}

// Layout D: whether the line drops text between its quoted fields or after the description, or
// holds doubled quotes there, given the record's fields (the description not empty); and whether
// it lacks its closing quote.
DoubtSet quoted_field_doubts(std::string_view line, std::string_view tag,
                             std::string_view description) {
  const std::size_t start = static_cast<std::size_t>(description.data() - line.data());
  DoubtSet doubts = 0;
  // Back from the description over its spaces to its opening quotes, and past them.
  std::size_t at = start;
  while (at > 0 && line[at - 1] == ' ') --at;
  const std::size_t opening_end = at;
  while (at > 0 && line[at - 1] == '"') --at;
  const std::size_t between_end = at;
  // Forward from the tag, which holds no quote, to its closing quotes, and past them: a long run
  // of separator bytes between the fields is not walked twice.
  at = static_cast<std::size_t>(tag.data() - line.data()) + tag.size();
  while (at < between_end && line[at] != '"') ++at;
  const std::size_t closing_start = at;
  while (at < between_end && line[at] == '"') ++at;
  const std::size_t between_start = at;
  if (opening_end - between_end > 1 || between_start - closing_start > 1) {
    doubts |= doubt_bit(Doubt::DoubledQuotes);
  }
  if (holds_dropped_text(line.substr(between_start, between_end - between_start))) {
    doubts |= doubt_bit(Doubt::TextOutsideQuotes);
  }
  // Forward past the description's spaces to its closing quote, then what follows it.
  std::string_view after = line.substr(start + description.size());
  after.remove_prefix(std::min(after.find_first_not_of(' '), after.size()));
  if (after.empty() || after.front() != '"') return doubts | doubt_bit(Doubt::DescriptionUnclosed);
  const std::size_t closing = std::min(after.find_first_not_of('"'), after.size());
  if (closing > 1) doubts |= doubt_bit(Doubt::DoubledQuotes);
  after.remove_prefix(closing);
  if (holds_dropped_text(after)) doubts |= doubt_bit(Doubt::TextOutsideQuotes);
  return doubts;
}

}  // namespace

// A CR alone is looked for only in a line without its LF: lines that end in CR alone run on to
// the line limit or to the end of the list, and a line that ends in LF holds a CR but rarely.
std::uint8_t line_classes(std::string_view line, bool commas) {
  const bool ends = !line.empty() && line.back() == '\n';
  std::uint8_t classes = (holds(line, '\t') ? kTabByte : 0) |
                         (!ends && holds(line, '\r') ? kCarriageReturn : 0) |
                         (commas && holds(line, ',') ? kCommaByte : 0);
  if (holds(line, '"')) classes |= kQuoteByte;
  return classes;
}

// The bytes that lead a comment (;  #  //  --  REM) or layout F's marker (*).
constexpr ByteSet kMarkLeads = byte_set(";#/-rR*");

DoubtSet tag_doubts(std::string_view tag, std::string_view after) {
  if (tag.empty()) return doubt_bit(Doubt::EmptyTag);
  const WordClasses classes = classes_of(tag);
  DoubtSet doubts = reads_as_words(tag, classes, after) ? doubt_bit(Doubt::TagLikeWord) : 0;
  // Only a tag between quotes (D, E) can hold a space. A tag holds a letter: one of digits and
  // marks alone is a number, a date or a rule.
  if ((classes.any & kTagPunctuation) != 0) doubts |= doubt_bit(Doubt::TagPunctuation);
  if ((classes.any & kLetter) == 0) doubts |= doubt_bit(Doubt::TagWithoutLetters);
  // Most tags lead with none of the bytes of a comment's mark or layout F's, and pass one test.
  if (kMarkLeads[static_cast<unsigned char>(tag.front())]) {
    if (tag.front() == ';' || tag.front() == '#' || tag.starts_with("//") ||
        tag.starts_with("--") || equals_ignoring_case(tag, "rem")) {
      doubts |= doubt_bit(Doubt::TagLikeComment);
    }
    if (tag.front() == '*') doubts |= doubt_bit(Doubt::TagLedByAsterisk);
  }
  return doubts;
}

// The bytes a description leads with as what is left of a separator: layout A's dots, or the
// ; , : | or = that stood between two fields.
constexpr ByteSet kSeparatorLeads = byte_set(".;,:|=");

// Layout F's stand-in for a missing description is the one text that lies outside the line.
DoubtSet description_doubts(std::string_view description, std::uint8_t classes) {
  if (description.data() == kNoDescription.data()) return doubt_bit(Doubt::NotAvailable);
  if (description.empty()) return doubt_bit(Doubt::EmptyDescription);
  DoubtSet doubts = 0;
  // Most descriptions lead with none of the bytes that a separator leaves, and pass one test.
  const char front = description.front();
  if (kSeparatorLeads[static_cast<unsigned char>(front)]) {
    // A dot, then another or a space: what a separator of dots leaves (".NET" is a word).
    if (front == '.' &&
        (description.size() == 1 || description[1] == '.' || is_white_space(description[1]))) {
      doubts |= doubt_bit(Doubt::DescriptionDots);
    }
    if (front != '.') doubts |= doubt_bit(Doubt::DescriptionPunctuation);
  }
  if ((classes & kQuoteByte) != 0) {
    if (description.size() >= 2 && front == '"' && description.back() == '"') {
      doubts |= doubt_bit(Doubt::DescriptionQuoted);
    }
    std::size_t quotes = 0, previous = std::string_view::npos;
    for (std::size_t at = description.find('"'); at != std::string_view::npos;
         previous = at, at = description.find('"', at + 1)) {
      ++quotes;
      if (at == previous + 1) doubts |= doubt_bit(Doubt::DoubledQuotes);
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
      return "a tag that holds a space, a quote, a comma, a tab, a colon or a bracket";
    case Doubt::TagLikeComment:
      return "a comment turned into an area (;, #, //, --, REM)";
    case Doubt::TagWithoutLetters:
      return "a tag without a letter (a number, a date, a marker or a rule)";
    case Doubt::TagLedByAsterisk:
      return "a tag led by an asterisk (layout F's marker)";
    case Doubt::EmptyTag:
      return "an empty tag";
    case Doubt::TagLikeWord:
      return "a tag that reads as a word of prose or code";
    case Doubt::HeaderRow:
      return "a header row as the first area";
    case Doubt::DescriptionDots:
      return "a description that begins with the separator's dots";
    case Doubt::DescriptionPunctuation:
      return "a description led by a separator's ; , : = or |";
    case Doubt::DescriptionColumns:
      return "a description that holds the fields of another list (a,b,c)";
    case Doubt::DescriptionQuoted:
      return "a description in quotes of its own";
    case Doubt::DescriptionStrayQuote:
      return "a description with an unpaired quote";
    case Doubt::DescriptionUnclosed:
      return "a description without its closing quote";
    case Doubt::DescriptionTab:
      return "a description that holds a tab";
    case Doubt::DescriptionEmptied:
      return "a description emptied, though the line holds text for it";
    case Doubt::EmptyDescription:
      return "an empty description";
    case Doubt::NotAvailable:
      return "\"Not available\" for a missing description";
    case Doubt::DoubledQuotes:
      return "doubled quotes (\"\"), which cut a field short";
    case Doubt::TextOutsideQuotes:
      return "text outside the quoted fields, dropped (a field cut to a quoted word)";
    case Doubt::CarriageReturn:
      return "a CR alone in a line without its LF (CR line ends, which run lines together)";
    case Doubt::LongLine:
      return "an area from a line over 998 bytes, or from its rest";
    case Doubt::WrappedDescription:
      return "an indented line passed over after a description (a wrapped description)";
    case Doubt::AsteriskLinePassedOver:
      return "a \"* TAG\" line passed over (one asterisk, then a space)";
    case Doubt::IndentedLinePassedOver:
      return "an indented line passed over with no tag above it (an entry of layout F, or a note)";
  }
  return "";
}

template <InputFormat kFormat>
DoubtSet record_doubts(const AreaRecord& record, std::string_view line, std::uint8_t classes,
                       DoubtSet fields, bool first) {
  DoubtSet doubts = fields;
  // Layouts C and B keep the quotes around a description: they are its own. Only layout C reads
  // the lines of layout A with the dots of its separator.
  if (kFormat == InputFormat::C || kFormat == InputFormat::B) {
    doubts &= ~doubt_bit(Doubt::DescriptionQuoted);
  }
  if (kFormat != InputFormat::C) doubts &= ~doubt_bit(Doubt::DescriptionDots);
  // Layout A's separator with nothing after it, which layout C takes for a description.
  if ((doubts & doubt_bit(Doubt::DescriptionDots)) != 0 &&
      !holds_letter_or_digit(record.areadescription)) {
    doubts |= doubt_bit(Doubt::DescriptionEmptied);
  }
  // Doubled quotes cut a field only in the quoted layouts.
  if (kFormat != InputFormat::D && kFormat != InputFormat::E) {
    doubts &= ~doubt_bit(Doubt::DoubledQuotes);
  }
  // A tag in quotes is no comment.
  if (kFormat == InputFormat::D || kFormat == InputFormat::E) {
    doubts &= ~doubt_bit(Doubt::TagLikeComment);
  }
  if ((classes & kCarriageReturn) != 0) doubts |= doubt_bit(Doubt::CarriageReturn);
  const std::string_view tag = record.areatag;
  const std::string_view description = record.areadescription;
  if (first && is_heading(tag, description)) doubts |= doubt_bit(Doubt::HeaderRow);
  // An empty description where the line goes on with words after the tag: they are lost.
  if ((doubts & doubt_bit(Doubt::EmptyDescription)) != 0 &&
      holds_letter_or_digit(kFormat == InputFormat::B ? line : after_field(line, tag))) {
    doubts = (doubts & ~doubt_bit(Doubt::EmptyDescription)) | doubt_bit(Doubt::DescriptionEmptied);
  }
  switch (kFormat) {
    case InputFormat::D:
    case InputFormat::E:
      // A word between quotes is a tag; its line holds what the doubts of a tag in a line do
      // not see.
      doubts &= ~doubt_bit(Doubt::TagLikeWord);
      if (kFormat == InputFormat::D && !description.empty()) {
        doubts |= quoted_field_doubts(line, tag, description);
      }
      // Layout E's tag closed by doubled quotes; those in its description are found with it.
      if (kFormat == InputFormat::E && !tag.empty()) {
        const std::string_view after = after_field(line, tag);
        const std::size_t quote = std::min(after.find_first_not_of(' '), after.size());
        if (after.substr(quote).starts_with("\"\"")) doubts |= doubt_bit(Doubt::DoubledQuotes);
      }
      break;
    case InputFormat::B:  // its tag is no part of the description line
      doubts &= ~doubt_bit(Doubt::TagLikeWord);
      break;
    case InputFormat::A:
    case InputFormat::C:
    case InputFormat::F:
    case InputFormat::None:
      break;
  }
  // Columns need commas in the description, not only in its line (as layout D's have).
  if (looks_for_columns(kFormat) && (classes & kCommaByte) != 0 && holds(description, ',') &&
      holds_columns(description)) {
    doubts |= doubt_bit(Doubt::DescriptionColumns);
  }
  return doubts;
}

template DoubtSet record_doubts<InputFormat::A>(const AreaRecord&, std::string_view, std::uint8_t,
                                                DoubtSet, bool);
template DoubtSet record_doubts<InputFormat::B>(const AreaRecord&, std::string_view, std::uint8_t,
                                                DoubtSet, bool);
template DoubtSet record_doubts<InputFormat::C>(const AreaRecord&, std::string_view, std::uint8_t,
                                                DoubtSet, bool);
template DoubtSet record_doubts<InputFormat::D>(const AreaRecord&, std::string_view, std::uint8_t,
                                                DoubtSet, bool);
template DoubtSet record_doubts<InputFormat::E>(const AreaRecord&, std::string_view, std::uint8_t,
                                                DoubtSet, bool);
template DoubtSet record_doubts<InputFormat::F>(const AreaRecord&, std::string_view, std::uint8_t,
                                                DoubtSet, bool);

DoubtSet record_doubts(InputFormat format, const AreaRecord& record, std::string_view line,
                       std::uint8_t classes, DoubtSet fields, bool first) {
  switch (format) {
    case InputFormat::A:
      return record_doubts<InputFormat::A>(record, line, classes, fields, first);
    case InputFormat::B:
      return record_doubts<InputFormat::B>(record, line, classes, fields, first);
    case InputFormat::C:
      return record_doubts<InputFormat::C>(record, line, classes, fields, first);
    case InputFormat::D:
      return record_doubts<InputFormat::D>(record, line, classes, fields, first);
    case InputFormat::E:
      return record_doubts<InputFormat::E>(record, line, classes, fields, first);
    case InputFormat::F:
    case InputFormat::None:
      break;
  }
  return record_doubts<InputFormat::F>(record, line, classes, fields, first);
}

DoubtSet passed_over_doubts(InputFormat format, std::string_view line, bool after_record) {
  // Only layouts B and F doubt a line they pass over; B only one led by a space.
  if (format != InputFormat::F && (format != InputFormat::B || !line.starts_with(' '))) return 0;
  std::string_view rest = without_newline(line);
  std::size_t indent = 0;
  while (indent < rest.size() && (rest[indent] == ' ' || rest[indent] == '\t')) ++indent;
  const bool indented = indent > 0 && indent < rest.size();
  rest.remove_prefix(indent);
  if (format == InputFormat::B && indented) {
    if (after_record) return doubt_bit(Doubt::WrappedDescription);
    if (holds_letter_or_digit(rest)) return doubt_bit(Doubt::IndentedLinePassedOver);
  }
  // A lone asterisk, white space, then a word that could be a tag: two bytes or more, led by a
  // letter or a digit, and not a word of a sentence (a note such as "* Ask first").
  if (format == InputFormat::F && rest.size() >= 3 && rest[0] == '*' &&
      (rest[1] == ' ' || rest[1] == '\t')) {
    rest.remove_prefix(1);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    const std::size_t word_end = std::min(rest.find_first_of(" \t"), rest.size());
    if (rest.size() >= 2 && is_letter_or_digit(static_cast<unsigned char>(rest[0])) &&
        !is_white_space(rest[1]) && could_be_tag(rest.substr(0, word_end), rest.substr(word_end))) {
      return doubt_bit(Doubt::AsteriskLinePassedOver);
    }
  }
  return 0;
}

DoubtSet tag_line_doubts(std::string_view line, std::size_t tag_size, std::uint8_t classes) {
  std::size_t start = 0;
  while (start < line.size() && is_white_space(line[start])) ++start;
  // The tag is the first word, which the line holds, and the rest of the line follows it.
  const char* const tag = line.data() + start;
  return tag_doubts({tag, tag_size}, {tag + tag_size, line.size() - start - tag_size}) |
         ((classes & kCarriageReturn) != 0 ? doubt_bit(Doubt::CarriageReturn) : 0);
}

std::string_view break_reason(InputFormat format, std::string_view line) {
  const std::string_view text = without_newline(line);
  switch (format) {
    case InputFormat::A:
    case InputFormat::C:
      if (line.front() == ' ') return "a line led by a space, where the tag should stand";
      if (!holds(text, ' ')) return "a line without a space: a tag alone, a rule or a word";
      return "a tag with nothing after the separator";
    case InputFormat::B:
      if (line.empty()) return "the list ends after a tag line, without its description";
      if (text.empty()) return "a blank line where the description of the tag above is due";
      if (line.front() == '\t') return "a description line indented by a tab";
      return "a line that is not indented where the description of the tag above is due";
    case InputFormat::D:
    case InputFormat::E: {
      std::string_view rest = text;
      rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
      if (rest.empty() || rest.front() != '"') {
        return !rest.empty() && rest.front() == '\t'
                   ? "a line indented by a tab, where only spaces may stand"
                   : "a line that does not open with a quote";
      }
      if (rest.size() >= 2 && rest[1] == '"') return "an empty tag between its quotes";
      if (format == InputFormat::D) return "a line without a quoted description after its tag";
      return "a line without a description after its quoted tag";
    }
    case InputFormat::F:
    case InputFormat::None:
      break;
  }
  return "a line that does not fit the layout";
}

}  // namespace quillon

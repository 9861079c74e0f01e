#pragma once

// The doubts quillon-probe has about what a layout makes of a list: signs that a record is not
// an area (a comment, a heading, a piece of a long line, a line of prose or code), that the
// conversion loses or invents text (a field cut at doubled quotes, a description emptied, lines
// merged by CR line ends), or that the list is in another layout (the dots of layout A's
// separator left in a description, layout D's closing quote left by layout E). And why a line
// breaks a layout, when it does.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/record_reader.h"

namespace quillon {

enum class Doubt : std::uint8_t {
  TagPunctuation,          // a space, quote, comma, tab, bracket, colon or the like in a tag
  TagLikeComment,          // ;  #  //  --  REM
  TagWithoutLetters,       // a number, a date, a marker or a rule: no letter at all
  TagLedByAsterisk,        // layout F's marker taken into the tag
  EmptyTag,                //
  TagLikeWord,             // a word of prose or code, a space, then more words
  HeaderRow,               // "Tag","Description" as the first record
  DescriptionDots,         // layout C: layout A's separator dots still in front
  DescriptionPunctuation,  // led by ; , : = or |, what stood between two fields
  DescriptionColumns,      // fields of another list: commas with no space after, or numbers
  DescriptionQuoted,       // quotes around it, where the layout does not keep them
  DescriptionStrayQuote,   // an odd number of quotes: one of a pair went elsewhere
  DescriptionUnclosed,     // layout D: no closing quote
  DescriptionTab,          //
  DescriptionEmptied,      // the line holds words after the tag, the description none
  EmptyDescription,        // the line holds nothing after the tag
  NotAvailable,            // layout F's stand-in for a missing description
  DoubledQuotes,           // layouts D and E: "" in the line, which cuts a field
  TextOutsideQuotes,       // layout D: words between or after the quoted fields, dropped
  CarriageReturn,          // a CR alone in the line: CR line ends, which merge lines
  LongLine,                // a record from a line over the line limit, or from its rest
  WrappedDescription,      // layout B: an indented line after a description, passed over
  IndentedLinePassedOver,  // layout B: an indented line of text with no tag above, passed over
  AsteriskLinePassedOver,  // layout F: "* TAG ..." passed over for its one-byte first word
};

inline constexpr std::size_t kDoubtKinds = 24;

/// One bit for each kind of doubt, bit N for Doubt N.
using DoubtSet = std::uint32_t;

constexpr DoubtSet doubt_bit(Doubt doubt) {
  return DoubtSet{1} << static_cast<unsigned>(doubt);
}

/// What a doubt of this kind says, as the report prints it after a count.
std::string_view doubt_text(Doubt doubt);

/// What a doubt weighs in the verdict. A weak doubt, one a list in its own layout often has too
/// (an entry without a description), weighs half; an area without a tag, which is no area at
/// all, and lines run together, twice.
constexpr double doubt_weight(Doubt doubt) {
  switch (doubt) {
    case Doubt::EmptyDescription:
    case Doubt::NotAvailable:
      return 0.5;
    case Doubt::EmptyTag:
    case Doubt::CarriageReturn:
      return 2;
    default:
      return 1;
  }
}

/// Whether a doubt of this kind says that the conversion loses or invents something. The others
/// only tell one layout from another: an entry without a description loses nothing, layout F's
/// "Not available" is its rule, quotes around a description stay in the output as they stood,
/// and an indented line with no tag above it in layout B is a note as often as an entry of
/// layout F.
constexpr bool doubt_is_loss(Doubt doubt) {
  switch (doubt) {
    case Doubt::EmptyDescription:
    case Doubt::NotAvailable:
    case Doubt::DescriptionQuoted:
    case Doubt::IndentedLinePassedOver:
      return false;
    default:
      return true;
  }
}

/// The doubts that make a record doubtful: all but a missing description, which a list in its
/// own layout often has.
inline constexpr DoubtSet kMarkingDoubts =
    ~(doubt_bit(Doubt::EmptyDescription) | doubt_bit(Doubt::NotAvailable));

/// The bytes of a line that some doubts look for, one bit a class: a field cut from a line that
/// holds none of a class holds none either, and is not searched for it.
enum LineClass : std::uint8_t {
  kQuoteByte = 1,
  kTabByte = 2,
  kCarriageReturn = 4,
  kCommaByte = 8,
};

/// Whether layout `format` looks for the columns of another list in its descriptions, for which
/// it wants the commas of a line: the tag-first layouts, which take its first field for the tag.
constexpr bool looks_for_columns(InputFormat format) {
  return format == InputFormat::A || format == InputFormat::C;
}

/// The classes of the bytes in `line`; a CR only in a line without its LF, and a comma only when
/// `commas` asks for one (a layout that looks for columns still reads).
std::uint8_t line_classes(std::string_view line, bool commas);

/// The doubts about a tag, given the text that follows it in its line (`after`), or a
/// description cut from a line of `classes`, that the field alone tells, whatever layout cut it.
DoubtSet tag_doubts(std::string_view tag, std::string_view after);
DoubtSet description_doubts(std::string_view description, std::uint8_t classes);

/// What follows `field` in `line`, or the whole line when the field does not lie in it.
inline std::string_view after_field(std::string_view line, std::string_view field) {
  if (field.data() < line.data() || field.data() + field.size() > line.data() + line.size()) {
    return line;
  }
  const char* const end = field.data() + field.size();
  return {end, static_cast<std::size_t>(line.data() + line.size() - end)};
}

/// All the doubts about `record`, which `format` made of `line` (for layout B, its description
/// line) of `classes`, given the doubts about its fields; `first` when it is the layout's first
/// record.
DoubtSet record_doubts(InputFormat format, const AreaRecord& record, std::string_view line,
                       std::uint8_t classes, DoubtSet fields, bool first);
/// The same, for a layout chosen when the program is built (A to F).
template <InputFormat kFormat>
DoubtSet record_doubts(const AreaRecord& record, std::string_view line, std::uint8_t classes,
                       DoubtSet fields, bool first);

/// The doubts about a line that `format` passed over; `after_record` when the line before it
/// completed a record.
DoubtSet passed_over_doubts(InputFormat format, std::string_view line, bool after_record);

/// Layout B: the doubts about the tag line `line` of `classes`, whose tag (its first word) is
/// `tag_size` bytes, which the record it begins takes on: its CR, and those about its tag, which
/// the words after it in the line may make a word of a sentence.
DoubtSet tag_line_doubts(std::string_view line, std::size_t tag_size, std::uint8_t classes);

/// Why `line` breaks `format` (a format error there); for layout B, `line` is the line where
/// the description was due, and empty when the list ended there.
std::string_view break_reason(InputFormat format, std::string_view line);

}  // namespace quillon

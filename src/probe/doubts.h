#pragma once

// The doubts quillon-probe has about what a layout makes of a list: signs that a record is not
// an area (a comment, a heading, a piece of a long line), or that the list is in another layout
// (the dots of layout A's separator left in a description, layout D's closing quote left by
// layout E).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/record_reader.h"

namespace quillon {

enum class Doubt : std::uint8_t {
  TagPunctuation,          // a space, quote, comma or tab in a tag
  TagLikeComment,          // ;  #  //  --  REM
  TagWithoutLetters,       // a marker or a rule: no letter or digit at all
  TagLedByAsterisk,        // layout F's marker taken into the tag
  EmptyTag,                //
  HeaderRow,               // "Tag","Description" as the first record
  DescriptionDots,         // the separator's dots still in front
  DescriptionPunctuation,  // led by ; , : or |, what stood between two fields
  DescriptionQuoted,       // quotes around it, where the layout does not keep them
  DescriptionStrayQuote,   // an odd number of quotes: one of a pair went elsewhere
  DescriptionUnclosed,     // layout D: no closing quote
  DescriptionTab,          //
  EmptyDescription,        //
  NotAvailable,            // layout F's stand-in for a missing description
  LongLine,                // a record from a line over the line limit, or from its rest
  WrappedDescription,      // layout B: an indented line after a description, passed over
  AsteriskLinePassedOver,  // layout F: "* TAG ..." passed over for its one-byte first word
};

inline constexpr std::size_t kDoubtKinds = 17;

/// One bit for each kind of doubt, bit N for Doubt N.
using DoubtSet = std::uint32_t;

constexpr DoubtSet doubt_bit(Doubt doubt) {
  return DoubtSet{1} << static_cast<unsigned>(doubt);
}

/// What a doubt of this kind says, as the report prints it after a count.
std::string_view doubt_text(Doubt doubt);

/// What a doubt weighs in the verdict. A weak doubt, one a list in its own layout often has too
/// (an entry without a description), weighs half; an area without a tag, which is no area at
/// all, twice.
constexpr double doubt_weight(Doubt doubt) {
  switch (doubt) {
    case Doubt::EmptyDescription:
    case Doubt::NotAvailable:
      return 0.5;
    case Doubt::EmptyTag:
      return 2;
    default:
      return 1;
  }
}

/// The bytes of a line that some doubts look for, one bit a class: a field cut from a line that
/// holds none of a class holds none either, and is not searched for it.
enum LineClass : std::uint8_t { kQuoteByte = 1, kTabByte = 2 };

/// The classes of the bytes in `line`.
std::uint8_t line_classes(std::string_view line);

/// The doubts about a tag, or a description cut from a line of `classes`, that the field alone
/// tells, whatever layout cut it.
DoubtSet tag_doubts(std::string_view tag);
DoubtSet description_doubts(std::string_view description, std::uint8_t classes);

/// All the doubts about `record`, which `format` made of `line` (for layout B, its description
/// line), given the doubts about its fields; `first` when it is the layout's first record.
DoubtSet record_doubts(InputFormat format, const AreaRecord& record, std::string_view line,
                       DoubtSet fields, bool first);

/// The doubts about a line that `format` passed over; `after_record` when the line before it
/// completed a record.
DoubtSet passed_over_doubts(InputFormat format, std::string_view line, bool after_record);

}  // namespace quillon

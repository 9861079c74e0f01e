#include "probe/verdict.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillon {

namespace {

// A line that breaks a layout weighs as much as a doubt and a half.
constexpr double kBreakWeight = 1.5;

bool converts(const LayoutFindings& found) {
  return found.end == ReadResult::EndOfInput;
}

// The weight of a layout's doubts and breaks over the whole list, for each record it reads or
// line that breaks it.
double score(const LayoutFindings& found) {
  return (found.weight + kBreakWeight * static_cast<double>(found.breaks)) /
         static_cast<double>(found.records + found.breaks);
}

// Half of what the layout reads or more is doubtful, a line that breaks it weighing half a
// doubtful record: the text is no list in it.
bool mostly_doubtful(const LayoutFindings& found) {
  return found.doubtful_records * 2 + found.breaks >= found.records + found.breaks;
}

std::int64_t count_of(const LayoutFindings& found, Doubt doubt) {
  return found.doubts[static_cast<std::size_t>(doubt)].count;
}

bool any_loss(const LayoutFindings& found) {
  for (std::size_t kind = 0; kind < kDoubtKinds; ++kind) {
    if (doubt_is_loss(static_cast<Doubt>(kind)) && found.doubts[kind].count > 0) return true;
  }
  return false;
}

std::string number_text(std::int64_t value) {
  return std::to_string(static_cast<long long>(value));
}

// How many areas and lines passed over the doubts of a layout that converts stand on.
std::string loss_text(const LayoutFindings& found) {
  const std::int64_t passed_over =
      count_of(found, Doubt::WrappedDescription) + count_of(found, Doubt::AsteriskLinePassedOver);
  std::string text = "but ";
  if (found.doubtful > 0) {
    text += number_text(found.doubtful) + " of " + number_text(found.areas);
    text += found.areas == 1 ? " area" : " areas";
    if (passed_over > 0) text += " and ";
  }
  if (passed_over > 0) {
    text += number_text(passed_over);
    text += passed_over == 1 ? " line passed over" : " lines passed over";
  }
  text += found.doubtful + passed_over == 1 ? " is doubtful" : " are doubtful";
  return text;
}

}  // namespace

bool looks_binary(const ListFindings& findings) {
  const std::int64_t zero_lines = findings.zero_bytes.count;
  return (zero_lines > 0 && zero_lines * 10 >= findings.lines) ||
         (findings.control_bytes * 100 > findings.sampled_bytes &&
          findings.control_lines * 2 > findings.sampled_lines);
}

Verdict decide(const ListFindings& findings) {
  Verdict verdict;
  if (findings.read_failed) {
    verdict.kind = VerdictKind::Unreadable;
    verdict.reason = "reading the list failed";
    return verdict;
  }
  if (looks_binary(findings)) {
    verdict.reason =
        "it looks binary (zero bytes or control bytes), or is UTF-16 that opens "
        "with a character beyond ASCII";
    return verdict;
  }
  // Lines that end in CR alone run together: no layout reads such a list as it stands, and
  // none is named.
  if (findings.lines > 0 && findings.carriage_return_lines * 2 >= findings.lines) {
    verdict.kind = VerdictKind::Doubtful;
    verdict.reason =
        "its lines end in CR alone, and run together: make them end in LF first "
        "(tr '\\r' '\\n')";
    return verdict;
  }
  // The layouts that read areas from the list, whole or but for a few lines, the lightest doubts
  // first and, as light, one that converts before one that breaks; each group of layouts with
  // the same output once, by the member with the lightest.
  std::vector<std::size_t> reading;
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    const LayoutFindings& found = findings.layouts[i];
    if (found.records > 0 && !found.given_up && found.end != ReadResult::ReadError) {
      reading.push_back(i);
    }
  }
  std::stable_sort(reading.begin(), reading.end(), [&](std::size_t a, std::size_t b) {
    const LayoutFindings& first = findings.layouts[a];
    const LayoutFindings& second = findings.layouts[b];
    if (score(first) != score(second)) return score(first) < score(second);
    return converts(first) && !converts(second);
  });
  std::vector<std::size_t> fitting;
  std::uint8_t seen = 0;
  for (const std::size_t i : reading) {
    if ((seen & (1 << i)) != 0) continue;
    fitting.push_back(i);
    seen |= 1 << i;
    if (converts(findings.layouts[i])) seen |= findings.same_output[i];
  }
  if (fitting.empty()) {
    verdict.reason = "each layout ends in a format error or finds no area";
    return verdict;
  }
  const std::size_t best = fitting[0];
  const LayoutFindings& found = findings.layouts[best];
  const char letter = static_cast<char>(kLayouts[best]);
  if (converts(found) && count_of(found, Doubt::EmptyTag) == found.areas) {
    verdict.reason = "the layout that fits best, ";
    verdict.reason += letter;
    verdict.reason += ", finds no tag in any line";
    return verdict;
  }
  if (mostly_doubtful(found)) {
    verdict.reason = "it reads as no echo list: most of what the layout that fits best, ";
    verdict.reason += letter;
    verdict.reason += ", makes of it is doubtful";
    return verdict;
  }
  verdict.layout = kLayouts[best];
  if (fitting.size() > 1) {
    const std::size_t second = fitting[1];
    const LayoutFindings& next = findings.layouts[second];
    if (converts(found) && converts(next) && score(found) == score(next)) {
      verdict.kind = VerdictKind::Ambiguous;
      const std::size_t low = std::min(best, second), high = std::max(best, second);
      verdict.layout = kLayouts[low];
      verdict.other = kLayouts[high];
      verdict.reason = found.weight == 0 ? "both convert without a doubt, to different output"
                                         : "both convert to different output, with doubts as "
                                           "heavy";
      const Difference& difference = findings.differences[low][high];
      const std::string& mine =
          difference.line > 0 ? difference.records[0] : findings.layouts[low].first_record;
      const std::string& theirs =
          difference.line > 0 ? difference.records[1] : findings.layouts[high].first_record;
      verdict.reason += difference.line > 0 ? "; first in line " + number_text(difference.line)
                                            : "; first in their first areas";
      verdict.reason += ": ";
      verdict.reason += static_cast<char>(verdict.layout);
      verdict.reason += " gives ";
      verdict.reason += mine;
      verdict.reason += ", ";
      verdict.reason += static_cast<char>(verdict.other);
      verdict.reason += " gives ";
      verdict.reason += theirs;
      return verdict;
    }
  }
  if (!converts(found)) {
    verdict.kind = VerdictKind::Broken;
    verdict.line = found.error_line;
    verdict.reason = "but line " + number_text(found.error_line) + " breaks it: ";
    verdict.reason += found.why;
    if (found.breaks > 1) {
      verdict.reason += " (and " + number_text(found.breaks - 1) +
                        (found.breaks == 2 ? " more line)" : " more lines)");
    }
    return verdict;
  }
  verdict.kind = any_loss(found) ? VerdictKind::Doubtful : VerdictKind::Named;
  if (verdict.kind == VerdictKind::Doubtful) verdict.reason = loss_text(found);
  verdict.same_output = static_cast<std::uint8_t>(findings.same_output[best] & ~(1 << best));
  // Only layouts that convert too share the output.
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    const LayoutFindings& other = findings.layouts[i];
    if (!converts(other) || other.areas != found.areas) {
      verdict.same_output &= static_cast<std::uint8_t>(~(1 << i));
    }
  }
  return verdict;
}

int probe_exit_code(VerdictKind kind) {
  switch (kind) {
    case VerdictKind::Named:
      return 0;
    case VerdictKind::NoneFits:
      return 2;
    case VerdictKind::Unreadable:
      return 3;
    case VerdictKind::Doubtful:
      return 4;
    case VerdictKind::Broken:
      return 5;
    case VerdictKind::Ambiguous:
      return 6;
  }
  return 2;
}

}  // namespace quillon

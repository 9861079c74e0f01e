#include "probe/verdict.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quillon {

namespace {

// The weight of a layout's doubts for each of its areas.
double doubt_share(const LayoutFindings& found) {
  return found.doubt_weight / static_cast<double>(found.areas);
}

std::string share_text(const LayoutFindings& found) {
  char text[96];
  std::snprintf(text, sizeof text, "%lld of %lld areas doubtful",
                static_cast<long long>(found.doubtful), static_cast<long long>(found.areas));
  return text;
}

}  // namespace

bool looks_binary(const ListFindings& findings) {
  const std::int64_t zero_lines = findings.zero_bytes.count;
  return (zero_lines > 0 && zero_lines * 10 >= findings.lines) ||
         findings.control_bytes * 100 > findings.sampled_bytes;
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
  // The layouts that would convert areas, the fewest doubts first, each group of layouts with
  // the same output once, by the member with the fewest.
  std::vector<std::size_t> converting;
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    const LayoutFindings& found = findings.layouts[i];
    if (found.end == ReadResult::EndOfInput && found.areas > 0) converting.push_back(i);
  }
  std::stable_sort(converting.begin(), converting.end(), [&](std::size_t a, std::size_t b) {
    return doubt_share(findings.layouts[a]) < doubt_share(findings.layouts[b]);
  });
  std::vector<std::size_t> fitting;
  std::uint8_t seen = 0;
  for (const std::size_t i : converting) {
    if ((seen & (1 << i)) != 0) continue;
    fitting.push_back(i);
    seen |= findings.same_output[i] | (1 << i);
  }
  if (fitting.empty()) {
    verdict.reason = "each layout ends in a format error or finds no area";
    return verdict;
  }
  // Of the two that fit best, the one with fewer doubts where the two differ: a record both
  // make alike says nothing of which is right. Layout B's lines do not pair with the others'.
  std::size_t best = fitting[0];
  std::size_t second = fitting.size() > 1 ? fitting[1] : best;
  const bool paired =
      fitting.size() > 1 && kLayouts[best] != InputFormat::B && kLayouts[second] != InputFormat::B;
  const double mine = paired ? findings.versus[best][second] : doubt_share(findings.layouts[best]);
  const double theirs =
      paired ? findings.versus[second][best] : doubt_share(findings.layouts[second]);
  if (theirs < mine) std::swap(best, second);
  const LayoutFindings& found = findings.layouts[best];
  if (found.doubts[static_cast<std::size_t>(Doubt::EmptyTag)].count == found.areas) {
    verdict.reason = "the layout that fits best, ";
    verdict.reason += static_cast<char>(kLayouts[best]);
    verdict.reason += ", finds no tag in any line";
    return verdict;
  }
  if (fitting.size() > 1 && mine == theirs) {
    verdict.kind = VerdictKind::Ambiguous;
    verdict.layout = kLayouts[std::min(best, second)];
    verdict.other = kLayouts[std::max(best, second)];
    verdict.reason = mine == 0 ? "both convert without a doubt, to different output"
                               : "both convert to different output, with as many doubts where "
                                 "they differ";
    return verdict;
  }
  verdict.kind = VerdictKind::Named;
  verdict.layout = kLayouts[best];
  if (found.doubtful * 2 > found.areas) verdict.reason = "but " + share_text(found);
  verdict.same_output = static_cast<std::uint8_t>(findings.same_output[best] & ~(1 << best));
  // Only layouts that convert too share the output.
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    const LayoutFindings& other = findings.layouts[i];
    if (other.end != ReadResult::EndOfInput || other.areas != found.areas) {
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
    case VerdictKind::Ambiguous:
      return 6;
  }
  return 2;
}

}  // namespace quillon

// Address input on pasted text: classification, and normalisation of text that is an address.
// Median and range over repeated runs, in milliseconds per input.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/utils/url_utils.h"

namespace {

struct Input {
  const char* name;
  std::string text;
};

// Times seven runs of the work and prints them sorted: the fourth is the median, the first and
// last are the range.
void report(const char* operation, const Input& input, const std::function<void()>& work) {
  std::vector<double> runs;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    runs.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(runs.begin(), runs.end());
  std::printf("%-10s %-20s %10.3f %10.3f %10.3f\n", operation, input.name, runs[runs.size() / 2],
              runs.front(), runs.back());
}

}  // namespace

int main() {
  constexpr std::size_t kOneMegabyte = 1 << 20;
  // The prefixes are 20 and 6 characters long, so both addresses come to exactly 1 MiB. The prose
  // starts empty and grows by 20 characters at a time until it reaches that size: 52,429 repeats,
  // 4 characters over.
  std::vector<Input> inputs = {
      {"1 MB of letters", std::string(kOneMegabyte, 'a')},
      {"1 MB URL path", "https://example.com/" + std::string(kOneMegabyte - 20, 'p')},
      {"1 MB domain-like", "a.com/" + std::string(kOneMegabyte - 6, 'x')},
      {"1 MB of prose", ""},
  };
  while (inputs.back().text.size() < kOneMegabyte) inputs.back().text += "the quick brown fox ";
  quill::classifyInput("warm.up");  // patterns are compiled on first use

  std::printf("%-10s %-20s %10s %10s %10s  (ms, 7 runs)\n", "operation", "input", "median", "min",
              "max");
  // Writing each result to a volatile keeps the compiler from dropping calls whose value nobody
  // reads.
  volatile bool sink = false;
  for (const Input& input : inputs)
    report("classify", input, [&] { sink = quill::classifyInput(input.text).isUrl; });
  // The same inputs again, including those that are not addresses, so the rows can be compared
  // with the ones above.
  for (const Input& input : inputs)
    report("normalize", input, [&] { sink = quill::normalizeUrl(input.text).empty(); });
  return 0;
}
